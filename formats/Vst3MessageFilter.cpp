/*
 * Passes a host's message to the framework's connection point only after checking it, as a fresh
 * copy. A null message goes straight through, and a message with no attribute list is refused. The
 * hand-over integer is read from the host's list once. When it is present, the controller registry
 * must still hold a controller of that number, and that controller is kept alive until the
 * framework's notify returns. The framework only ever sees a CopiedMessage built from that one
 * reading.
 */
#include "Vst3MessageFilter.h"

#include "Vst3ControllerRegistry.h"

#include <optional>

namespace
{
using namespace OrvaneVst3;

/** A message of this layer's own carrying at most the hand-over integer; everything else reads as
    absent. */
class CopiedMessage final : public Vst::IMessage,
                            public Vst::IAttributeList
{
public:
    // An empty optional makes a message with neither an ID nor an attribute that reads as present.
    explicit CopiedMessage (std::optional<int64> handOverNumber) : handOver (handOverNumber) {}
    virtual ~CopiedMessage() = default;

    uint32 PLUGIN_API addRef() override { return references.addReference(); }
    uint32 PLUGIN_API release() override { return references.releaseReference (this); }

    // FUnknown is answered with the IMessage base, so both queries return the same pointer.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;

        if (sameId (iid, FUnknown_iid) || sameId (iid, Vst::IMessage_iid))
            *obj = static_cast<Vst::IMessage*> (this);
        else if (sameId (iid, Vst::IAttributeList_iid))
            *obj = static_cast<Vst::IAttributeList*> (this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }

        addRef();
        return kResultOk;
    }

    // The hand-over name is returned only when a number is carried.
    FIDString PLUGIN_API getMessageID() override { return handOver ? MessageFilter::handOverId : ""; }
    // The setters ignore what they are given, so the copy stays exactly as checked however the
    // framework uses it.
    void PLUGIN_API setMessageID (FIDString) override {}
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return this; }

    tresult PLUGIN_API setInt (AttrID, int64) override { return kResultFalse; }

    tresult PLUGIN_API getInt (AttrID id, int64& value) override
    {
        // A null ID is refused before strcmp would read it.
        if (! handOver || id == nullptr || std::strcmp (id, MessageFilter::handOverId) != 0)
            return kResultFalse;

        value = *handOver;
        return kResultTrue;
    }

    tresult PLUGIN_API setFloat (AttrID, double) override { return kResultFalse; }
    tresult PLUGIN_API getFloat (AttrID, double&) override { return kResultFalse; }
    tresult PLUGIN_API setString (AttrID, const Vst::TChar*) override { return kResultFalse; }
    tresult PLUGIN_API getString (AttrID, Vst::TChar*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API setBinary (AttrID, const void*, uint32) override { return kResultFalse; }
    tresult PLUGIN_API getBinary (AttrID, const void*&, uint32&) override { return kResultFalse; }

private:
    RefCounted<CopiedMessage> references;
    const std::optional<int64> handOver;
};
} // namespace

namespace OrvaneVst3
{

tresult MessageFilter::forward (Vst::IMessage* message, Vst::IConnectionPoint& framework)
{
    if (message == nullptr)
        return framework.notify (nullptr);

    auto* attributes = message->getAttributes();

    if (attributes == nullptr)
        return kResultFalse;

    int64 number = 0;
    // The number is read here only, and that same value is both checked and copied.
    const auto isHandOver = attributes->getInt (handOverId, number) == kResultTrue;

    // A controller named by a hand-over stays alive until the framework has taken its own
    // reference.
    const auto controller = isHandOver ? ControllerRegistry::instance().hold (number) : Held<FUnknown>();

    // A hand-over naming no live controller of this module is refused without reaching the
    // framework.
    if (isHandOver && ! controller)
        return kResultFalse;

    // The Held takes the copy's starting reference and releases it after notify, so the framework
    // must add a reference of its own to keep the copy.
    const Held<CopiedMessage> copy (new CopiedMessage (isHandOver ? std::optional<int64> (number) : std::nullopt));
    return framework.notify (copy.get());
}
} // namespace OrvaneVst3
