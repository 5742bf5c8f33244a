#pragma once

/** The window's interface for showing and hiding its dialogs. The toolbar and the main panel hold
    a pointer to it (null until the window sets it) and ask for a dialog by its number. */
class DialogListener
{
public:
    virtual ~DialogListener() = default;

    /** The About box, the only dialog. */
    static constexpr int aboutDialog = 0;

    /** Shows a dialog. */
    virtual void dialogOpen (int dialogId) = 0;

    /** Hides a dialog. */
    virtual void dialogClose (int dialogId) = 0;
};
