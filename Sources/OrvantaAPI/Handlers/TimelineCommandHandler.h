#pragma once
// Shared part of the handlers that act on the engine's timeline model: the model they edit.
#include "CommandBus/CommandHandler.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

template <class C>
class TimelineCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit TimelineCommandHandler(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}

protected:
    TimelineKit::TimelineModel& timeline_;
};

}  // namespace OrvantaAPI
