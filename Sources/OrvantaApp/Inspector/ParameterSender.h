#pragma once
// ParameterSender: how a parameter row sends a value — one "effects.setParameter" command per value,
// started at once and not awaited by the row (the row shows the value once the handler has stored it).
//
// A slider drag sends every value it passes through, so the picture follows the drag, but the drag is
// one step of the undo history: `beginDrag` opens an undo group on the engine's dispatcher, and the
// group closes after `endDrag` once the last value of the drag has been carried out (sends may still
// be under way at the release). The drag's state lives in the sends, so it ends properly even when the
// row is rebuilt mid-drag. Main executor only.
#include <cstdint>
#include <memory>
#include <string>

#include "CoreMediaPlus/ParameterValue.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class ParameterSender {
public:
    ParameterSender(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clipID,
                    Platform::Core::Uuid effectID);
    ~ParameterSender();
    ParameterSender(const ParameterSender&) = delete;
    ParameterSender& operator=(const ParameterSender&) = delete;

    void send(const std::string& parameterName, CoreMediaPlus::ParameterValue value);
    void beginDrag();
    void endDrag();
    bool isDragging() const { return drag_ != nullptr; }

    /// Sends started by any row that have not finished yet (tests wait for them).
    static int sendsInFlight();

    struct Drag;

private:
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    Platform::Core::Uuid clipID_;
    Platform::Core::Uuid effectID_;
    std::shared_ptr<Drag> drag_;
};

}  // namespace OrvantaApp
