// What one voice can do with an attribute, asked of its engine through the
// SDK of the plug-in library, and the check of a request against it.
#pragma once

#include <optional>
#include <string>

#include "attribute_scale.h"
#include "plugin.h"

namespace say {

// The engine's own default value of the attribute; nothing when the engine
// does not answer.
std::optional<int> EngineDefault(const PluginFunctions& plugin, ENGINE_INFO* engine, Attribute attribute);

// The engine values the voice takes around `normal`: the engine's range,
// narrowed to what the plug-in's percentage scale reaches, so that a file and
// the device accept the same values.
EngineSpan SpanOfVoice(const PluginFunctions& plugin, ENGINE_INFO* engine, Attribute attribute, int normal);

// The engine value a request asks for; nothing, with the valid range printed,
// when the voice cannot do it.
std::optional<int> ResolveRequest(const AttributeRequest& request, const EngineSpan& span, const std::string& voice);

}  // namespace say
