/*
 * Implements the effect-parameters base. Initialize stores the controller before calling the
 * derived EffectInit, so Controller() is already set there. Parameters are kept in registration
 * order and looked up by ID. A host change goes through SetParameterNormalizedValue: the value is
 * stored (clamped into 0 ... 1), then passed to UpdateParameterNormalizedValue.
 * StoreParameterNormalizedValue on its own records a value without notifying the effect. Every
 * chunk operation answers AAX_ERROR_INVALID_CHUNK_ID unless a derived effect overrides it.
 */
#include "AAX_CEffectParameters.h"

AAX_Result AAX_CEffectParameters::Initialize (AAX_IController* newController)
{
    controller = newController;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::NotificationReceived (AAX_CTypeID, const void*, std::uint32_t)
{
    return AAX_SUCCESS;
}

const AAX_CParameter* AAX_CEffectParameters::GetParameterByIndex (std::int32_t index) const noexcept
{
    if (index < 0 || index >= GetNumberOfParameters())
        return nullptr;

    return &parameters[(std::size_t) index];
}

const AAX_CParameter* AAX_CEffectParameters::GetParameter (AAX_CParamID identifier) const noexcept
{
    // The const lookup reuses the non-const find, and the result is handed back as const.
    return const_cast<AAX_CEffectParameters*> (this)->find (identifier);
}

AAX_CParameter* AAX_CEffectParameters::find (AAX_CParamID identifier) noexcept
{
    if (identifier == nullptr)
        return nullptr;

    // With duplicate IDs, the first registered parameter is the one returned.
    for (auto& parameter : parameters)
        if (parameter.identifier == identifier)
            return &parameter;

    return nullptr;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue (AAX_CParamID identifier, double* value) const
{
    const auto* parameter = GetParameter (identifier);

    if (parameter == nullptr || value == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    *value = parameter->value;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue (AAX_CParamID identifier, double value)
{
    const auto result = StoreParameterNormalizedValue (identifier, value);

    if (result != AAX_SUCCESS)
        return result;

    // find cannot fail here, because the store just found the same ID; the effect gets the clamped
    // value, so 1.7 arrives as 1.0.
    return UpdateParameterNormalizedValue (identifier, find (identifier)->value);
}

AAX_Result AAX_CEffectParameters::StoreParameterNormalizedValue (AAX_CParamID identifier, double value)
{
    auto* parameter = find (identifier);

    if (parameter == nullptr)
        return AAX_ERROR_INVALID_PARAMETER_ID;

    // Hosts exchange normalised values: anything else (NaN included) is brought into 0 ... 1.
    parameter->value = value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkSize (AAX_CTypeID, std::uint32_t*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk (AAX_CTypeID, AAX_SPlugInChunk*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk (AAX_CTypeID, const AAX_SPlugInChunk*)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}
