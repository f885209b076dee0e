/*
 * Builds the effect's descriptor list on the first call and hands out a reference to that one list
 * afterwards, which stays valid until the program's static objects are destroyed.
 */
#include "EffectsEngine/RemoveBackgroundParameters.h"

#include <string>

namespace EffectsEngine::RemoveBackgroundParameters {

using CoreMediaPlus::ParameterDescriptor;

const std::vector<ParameterDescriptor>& descriptors() {
    static const std::vector<ParameterDescriptor> list = [] {
        // A string_view does not convert to std::string implicitly, so the shared names are copied
        // explicitly.
        const auto name = [](std::string_view text) { return std::string(text); };
        // Label order gives the stored mode index, so reordering the labels would change the
        // meaning of values already stored; new ones belong at the end.
        std::vector<std::string> options(backgroundModeOptions.begin(), backgroundModeOptions.end());
        return std::vector<ParameterDescriptor>{
            ParameterDescriptor::Bool{name(trackSubject), "Track Subject", true},
            ParameterDescriptor::Float{name(trackingSmoothing), "Tracking Smoothing", 0.5, 0.0, 0.95},
            ParameterDescriptor::Float{name(edgeSoftness), "Edge Softness", 4.0, 0.0, 40.0},
            ParameterDescriptor::Float{name(edgeShift), "Edge Shift", 0.0, -1.0, 1.0},
            ParameterDescriptor::Choice{name(backgroundMode), "Background", std::move(options), 0},
            ParameterDescriptor::Float{name(backgroundBlur), "Background Blur", 25.0, 0.0, 100.0},
            ParameterDescriptor::Color{name(backgroundColor), "Background Color", 0.08, 0.09, 0.12, 1.0},
            ParameterDescriptor::String{name(backgroundImagePath), "Background Image", ""},
            ParameterDescriptor::Bool{name(showMatte), "Show Matte", false},
        };
    }();
    return list;
}

}  // namespace EffectsEngine::RemoveBackgroundParameters
