#pragma once

// Stand-in: the base of an effect's parameter object, which the host creates per instance.
// Not the vendor's SDK.

#include "AAX_CParameter.h"
#include "AAX_IController.h"
#include "AAX_SPlugInChunk.h"

#include <vector>

/**
    The effect-parameters base: the host hands it its controller and initialises it, sends it
    notifications, reads and automates its parameters by ID and saves and restores its chunk.
    Derived effects register their parameters in EffectInit and answer the virtual operations.
*/
class AAX_CEffectParameters
{
public:
    AAX_CEffectParameters() = default;
    virtual ~AAX_CEffectParameters() = default;

    /** The host hands over its controller and initialises the effect (calls EffectInit). */
    AAX_Result Initialize (AAX_IController* controller);

    /** A host notification; the base accepts every one. */
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, std::uint32_t size);

    /** Number of registered parameters. */
    std::int32_t GetNumberOfParameters() const noexcept { return (std::int32_t) parameters.size(); }

    /** A registered parameter by registration index, or null. */
    const AAX_CParameter* GetParameterByIndex (std::int32_t index) const noexcept;

    /** A registered parameter by ID, or null. */
    const AAX_CParameter* GetParameter (AAX_CParamID identifier) const noexcept;

    /** The normalised value of a parameter. */
    AAX_Result GetParameterNormalizedValue (AAX_CParamID identifier, double* value) const;

    /** The host sets a parameter (automation, a control surface): the value is stored and the
        effect is told through UpdateParameterNormalizedValue. */
    AAX_Result SetParameterNormalizedValue (AAX_CParamID identifier, double value);

    /** Size in bytes of a chunk. */
    virtual AAX_Result GetChunkSize (AAX_CTypeID chunkID, std::uint32_t* size) const;

    /** Fills a chunk whose buffer has the size GetChunkSize answered. */
    virtual AAX_Result GetChunk (AAX_CTypeID chunkID, AAX_SPlugInChunk* chunk) const;

    /** Restores a chunk. */
    virtual AAX_Result SetChunk (AAX_CTypeID chunkID, const AAX_SPlugInChunk* chunk);

protected:
    /** Initialisation after the controller is known. */
    virtual AAX_Result EffectInit() { return AAX_SUCCESS; }

    /** A parameter's stored value changed by the host. */
    virtual AAX_Result UpdateParameterNormalizedValue (AAX_CParamID, double) { return AAX_SUCCESS; }

    /** The host's controller of this instance (null before Initialize). */
    AAX_IController* Controller() const noexcept { return controller; }

    /** Registers a parameter (the host sees them in registration order). */
    void AddParameter (const AAX_CParameter& parameter) { parameters.push_back (parameter); }

    /** Stores a value that the effect changed itself, without telling it again. */
    AAX_Result StoreParameterNormalizedValue (AAX_CParamID identifier, double value);

private:
    AAX_CParameter* find (AAX_CParamID identifier) noexcept;

    AAX_IController* controller = nullptr;
    std::vector<AAX_CParameter> parameters;
};
