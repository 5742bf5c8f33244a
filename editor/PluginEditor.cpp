#include "PluginEditor.h"

// The toolbar, then the faceplate with the distributor bar along its bottom edge.
static_assert (OrvaneK77RAudioProcessorEditor::editorHeight == TopToolbar::toolbarHeight + PXDK77RUI::faceplateHeight + QJBar::barHeight);

// The processor's editor is this window, in every host format.
juce::AudioProcessorEditor* OrvaneK77RAudioProcessor::createEditor()
{
    return new OrvaneK77RAudioProcessorEditor (this);
}

OrvaneK77RAudioProcessorEditor::OrvaneK77RAudioProcessorEditor (OrvaneK77RAudioProcessor* processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit)
{
    toolbar = std::make_unique<TopToolbar> (processorToEdit);
    addAndMakeVisible (*toolbar);
    toolbar->dialogListener = this;

    ui = std::make_unique<PXDK77RUI> (processorToEdit);
    addAndMakeVisible (*ui, 0); // beneath the toolbar

    about = std::make_unique<About>();
    addChildComponent (*about);

    ui->dialogListener = this;

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
}

OrvaneK77RAudioProcessorEditor::~OrvaneK77RAudioProcessorEditor()
{
    // The toolbar and the distributor bar each close their own open menu when they go.
    ui.reset();
    about.reset();
    toolbar.reset();
}

void OrvaneK77RAudioProcessorEditor::paint (juce::Graphics&)
{
}

void OrvaneK77RAudioProcessorEditor::resized()
{
    // A host's wrapper that scales the window brings it back from its own rounded-up pixel size
    // after every change of scale, which would grow the window by a pixel each time.
    if (getWidth() != editorWidth || getHeight() != editorHeight)
    {
        setSize (editorWidth, editorHeight);
        return;
    }

    toolbar->setBounds (0, 0, editorWidth, TopToolbar::toolbarHeight);
    about->setTopLeftPosition ((getWidth() - about->getWidth()) / 2, (getHeight() - about->getHeight()) / 2);
    ui->setBounds (0, TopToolbar::toolbarHeight, editorWidth, editorHeight - TopToolbar::toolbarHeight);
}

void OrvaneK77RAudioProcessorEditor::setControlHighlight (ParameterControlHighlightInfo info)
{
    if (info.isHighlighted)
    {
        if (auto* control = ui->getControlFor (info.parameterIndex))
            ui->highlights[info.parameterIndex] = { ui->getLocalArea (control, control->getLocalBounds()), info.suggestedColour };
    }
    else
    {
        ui->highlights.erase (info.parameterIndex);
    }

    ui->repaint();
}

int OrvaneK77RAudioProcessorEditor::getControlParameterIndex (juce::Component& control)
{
    return ui->getParameterIndexFor (&control);
}

void OrvaneK77RAudioProcessorEditor::comboBoxChanged (juce::ComboBox*)
{
}

void OrvaneK77RAudioProcessorEditor::dialogOpen (int dialogId)
{
    if (dialogId == aboutDialog)
        about->setVisible (true);
}

void OrvaneK77RAudioProcessorEditor::dialogClose (int dialogId)
{
    if (dialogId == aboutDialog)
        about->setVisible (false);
}
