#include "OrvantaAPI/Commands/PlaybackCommands.h"

#include <nlohmann/json.hpp>

namespace OrvantaAPI {

namespace Json = Platform::Core::Json;

template <class Self>
Json::Value FieldlessPlaybackCommand<Self>::toJson() const {
    return Json::Value::object();
}

template class FieldlessPlaybackCommand<PlayCommand>;
template class FieldlessPlaybackCommand<PauseCommand>;
template class FieldlessPlaybackCommand<StopCommand>;

Json::Value SeekCommand::toJson() const {
    Json::Value json = Json::Value::object();
    json["time"] = time_.toJson();
    return json;
}

SeekCommand SeekCommand::fromJson(const Json::Value& json) {
    return SeekCommand(CoreMediaPlus::Rational::fromJson(Json::requireKey(json, "time")));
}

template <bool forward>
Json::Value FrameStepCommand<forward>::toJson() const {
    Json::Value json = Json::Value::object();
    json["frames"] = frames_;
    return json;
}

template <bool forward>
FrameStepCommand<forward> FrameStepCommand<forward>::fromJson(const Json::Value& json) {
    return FrameStepCommand(Json::int64At(json, "frames"));
}

template class FrameStepCommand<true>;
template class FrameStepCommand<false>;

}  // namespace OrvantaAPI
