// The route table of the remote-control server: which method and path lead where, what each body must
// hold, and every reply. "/health" is answered at once on the server's socket thread ("ok" only once the
// engine can carry out every command, 503 {"status":"starting"} before); every other route
// hops to the server's work thread, where bodies are parsed and checked and reply text is written, so no
// body holds up the sockets. Nothing from a request reaches a model before it has been checked. Model
// reads and changes hop to the main executor.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandSerializer.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/RemoteControl/NetworkServer.h"
#include "OrvantaAPI/RemoteControl/TimelineReply.h"
#include "OrvantaAPI/RemoteControl/TimelineReplyFlight.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/TemporaryFiles.h"
#include "Platform/Core/Utf8.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

namespace Json = Platform::Core::Json;
using Platform::Core::resumeOn;
using Platform::Core::Task;
using Platform::Net::HttpRequest;
using Platform::Net::HttpResponse;
using Context = std::shared_ptr<const NetworkServer::RouteContext>;

// Whole seconds a script may name: far beyond any real timeline, and far inside what the models'
// arithmetic holds. Track positions need no bound: the model clamps them to the tracks there are.
constexpr std::int64_t maxScriptSeconds = 1'000'000'000;

HttpResponse reply(int status, const Json::Value& object) {
    try {
        return {status, CommandBus::CommandSerializer::writeJson(object), "application/json"};
    } catch (const std::exception&) {
        return {500, "{\"error\":\"JSON serialization failed\"}", "application/json"};
    }
}

// Error texts may quote what a request or a file held; bytes that are not UTF-8 cannot be written as JSON.
HttpResponse errorReply(int status, const std::string& text) {
    return reply(status, Json::Value{{"error", Platform::Core::replacingInvalidUtf8(text)}});
}

/// The text of an error as replies carry it: a command error as case and message, anything else as its
/// description.
std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CommandBus::CommandError& commandError) {
        return CommandBus::toString(commandError);
    } catch (const std::exception& other) {
        return other.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::optional<Json::Value> parseBody(const std::string& body) {
    try {
        return Json::parse(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// A time given as [numerator, denominator]: nothing unless exactly two integers.
std::optional<std::pair<std::int64_t, std::int64_t>> timePair(const Json::Value& value) {
    if (!value.is_array() || value.size() != 2) return std::nullopt;
    if (!value[0].is_number_integer() || !value[1].is_number_integer()) return std::nullopt;
    try {
        return std::pair{Json::readInt64(value[0]), Json::readInt64(value[1])};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

/// The first member of a command body that reads as a time with a zero denominator.
std::optional<std::string> zeroDenominatorField(const Json::Value& object) {
    for (const auto& [key, value] : object.items()) {
        if (auto time = timePair(value); time && time->second == 0) return key;
        if (value.is_array())
            for (const auto& element : value)
                if (auto time = timePair(element); time && time->second == 0) return key;
    }
    return std::nullopt;
}

// Continues on the main executor and tells whether the engine behind the routes is still there.
struct MainHop {
    Context context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        Platform::Core::mainExecutor().post([awaiting] { awaiting.resume(); });
    }
    bool await_resume() const noexcept { return context->alive && *context->alive; }
};

MainHop toMain(const Context& context) { return MainHop{context}; }

bool isReady(const NetworkServer::RouteContext& context) {
    return !context.callbacks.isReady || context.callbacks.isReady();
}

// Continues on the main executor once the engine can carry out commands: it registers its handlers one per
// turn there after it is made, so a command that arrives early waits for them, turn by turn, instead of
// failing for want of a handler. Tells whether the engine behind the routes is still there.
struct ReadyMainHop {
    Context context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) { resumeWhenReady(context, awaiting); }
    bool await_resume() const noexcept { return context->alive && *context->alive; }

    static void resumeWhenReady(Context context, std::coroutine_handle<> awaiting) {
        Platform::Core::mainExecutor().post([context, awaiting] {
            const bool alive = context->alive && *context->alive;
            if (alive && !isReady(*context)) return resumeWhenReady(context, awaiting);
            awaiting.resume();
        });
    }
};

ReadyMainHop toMainWhenReady(const Context& context) { return ReadyMainHop{context}; }

const HttpResponse& engineGone() {
    static const HttpResponse response{503, "{\"error\":\"Engine not available\"}", "application/json"};
    return response;
}

// GET "/timeline" -------------------------------------------------------------------------------------

// The main executor reads the timeline's revisions, a few words per track; only when the timeline shows
// something else than at the previous request, and no other request is making that text, does it copy what
// the reply shows (the clips of the tracks that changed since the kept reply), and the text is then written on
// the server's work thread. Requests that find the same
// revision meanwhile wait for that one text (TimelineReplyFlight.h).
Task<HttpResponse> getTimeline(Context context) {
    if (!co_await toMain(context)) co_return engineGone();
    std::optional<TimelineReplyTurn> turn;
    std::optional<TimelineReplyCopy> copy;
    if (auto timeline = context->callbacks.timelineProvider ? context->callbacks.timelineProvider() : nullptr) {
        turn.emplace(context->timelineReplies->take(timelineReplyRevision(*timeline)));
        // A copy that throws drops the writer, which lands the flight without a text for those waiting.
        // Tracks whose clips are as the kept reply shows them are not copied: their text is taken from it.
        if (turn->writer) copy = copyForTimelineReply(*timeline, keptTimelineReply());
    }
    std::shared_ptr<const Platform::Core::MappedText> text;
    if (turn && !turn->kept && !turn->writer) {
        text = co_await turn->flight->text(*context->serverExecutor);
    } else {
        co_await resumeOn(*context->serverExecutor);
        if (!turn) co_return errorReply(503, "Timeline not available");
        text = turn->writer ? turn->writer->write(*copy) : std::move(turn->kept);
    }
    // The kept text itself is sent: one text for every client while the timeline shows the same.
    if (!text) co_return HttpResponse{500, "{\"error\":\"JSON serialization failed\"}", "application/json"};
    co_return HttpResponse{200, {}, "application/json", std::move(text)};
}

Task<HttpResponse> getTransport(Context context) {
    if (!co_await toMain(context)) co_return engineGone();
    const auto state = context->callbacks.transportStateProvider();
    co_await resumeOn(*context->serverExecutor);
    co_return reply(200, Json::Value{{"currentTime", state.currentTime}, {"isPlaying", state.isPlaying}});
}

// POST "/import" --------------------------------------------------------------------------------------

Task<HttpResponse> importPaths(Context context, const Json::Value& body) {
    const auto* urls = body.is_object() ? Json::optionalKey(body, "urls") : nullptr;
    bool valid = urls && urls->is_array();
    std::vector<std::filesystem::path> paths;
    if (valid) {
        for (const auto& url : *urls) {
            if (!url.is_string()) {
                valid = false;
                break;
            }
            paths.emplace_back(url.get<std::string>());
        }
    }
    if (!valid) co_return errorReply(400, "Expected {\"urls\":[...]}");
    for (const auto& path : paths)
        if (Platform::Core::containsNul(path)) co_return errorReply(400, "Expected file paths without NUL characters");
    for (const auto& path : paths)
        if (!path.is_absolute())
            co_return errorReply(400, "Expected absolute file paths, got \"" + path.string() + "\"");
    if (!context->callbacks.importHandler) co_return errorReply(501, "Import not configured");
    if (!co_await toMain(context)) co_return engineGone();

    const auto requested = static_cast<std::int64_t>(paths.size());
    NetworkServer::ImportReply assets;
    std::exception_ptr failure;
    try {
        assets = co_await context->callbacks.importHandler(std::move(paths));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await resumeOn(*context->serverExecutor);
    if (failure) co_return errorReply(422, errorText(failure));
    Json::Value list = Json::Value::array();
    for (const auto& asset : assets) {
        Json::Value entry = Json::Value::object();
        for (const auto& [key, value] : asset) entry[key] = value;
        list.push_back(std::move(entry));
    }
    co_return reply(200, Json::Value{{"success", true}, {"imported", requested}, {"assets", std::move(list)}});
}

Task<HttpResponse> postImport(Context context, const HttpRequest& request) {
    if (request.body.empty()) co_return errorReply(400, "Empty body");
    auto body = parseBody(request.body);
    if (!body) co_return errorReply(400, "Expected {\"urls\":[...]}");
    co_return co_await importPaths(std::move(context), *body);
}

// POST "/commands" ------------------------------------------------------------------------------------

Task<HttpResponse> postCommand(Context context, const HttpRequest& request) {
    if (request.body.empty()) co_return errorReply(400, "Empty body");
    auto body = parseBody(request.body);
    const Json::Value* type = body && body->is_object() ? Json::optionalKey(*body, "type") : nullptr;
    if (!type || !type->is_string()) co_return errorReply(400, "Invalid JSON, expected {\"type\":\"...\", ...}");
    const std::string typeIdentifier = type->get<std::string>();
    if (typeIdentifier == "media.import") co_return co_await importPaths(std::move(context), *body);

    body->erase("type");
    if (auto field = zeroDenominatorField(*body))
        co_return errorReply(400, "Invalid time in \"" + *field + "\": the denominator is zero");

    CommandBus::AnyCommand command;
    try {
        const Json::Value envelope{{"typeIdentifier", typeIdentifier},
                                   {"payload", Json::base64Encode(CommandBus::CommandSerializer::writeJson(*body))}};
        command = CommandBus::CommandSerializer::decode(CommandBus::CommandSerializer::writeJson(envelope));
    } catch (...) {
        co_return errorReply(422, errorText(std::current_exception()));
    }

    if (!co_await toMainWhenReady(context)) co_return engineGone();
    const auto result = co_await context->dispatcher->dispatch(std::move(command));
    co_await resumeOn(*context->serverExecutor);
    switch (result.kind()) {
    case CommandBus::CommandResult::Kind::failure:
        co_return errorReply(422, CommandBus::toString(result.error()));
    case CommandBus::CommandResult::Kind::successWithValue:
        co_return reply(200, Json::Value{{"success", true}, {"type", typeIdentifier}, {"hasValue", true}});
    case CommandBus::CommandResult::Kind::success:
        break;
    }
    co_return reply(200, Json::Value{{"success", true}, {"type", typeIdentifier}});
}

// POST "/script" --------------------------------------------------------------------------------------

struct ScriptEntry {
    std::string type;
    std::optional<std::string> trackType;
    std::optional<std::int64_t> index;
    std::optional<std::int64_t> time;
};

/// The entries of a script, or the text of the 400 reply. Times out of range are refused here, before any
/// entry runs.
std::variant<std::vector<ScriptEntry>, std::string> decodeScript(const std::string& text) {
    const std::string malformed = "Expected JSON array of command objects";
    auto body = parseBody(text);
    if (!body || !body->is_array()) return malformed;
    std::vector<ScriptEntry> entries;
    try {
        for (const auto& element : *body) {
            ScriptEntry entry;
            entry.type = Json::stringAt(element, "type");
            if (const auto* value = Json::optionalKey(element, "trackType")) entry.trackType = Json::readString(*value);
            if (const auto* value = Json::optionalKey(element, "index")) entry.index = Json::readInt64(*value);
            if (const auto* value = Json::optionalKey(element, "time")) entry.time = Json::readInt64(*value);
            entries.push_back(std::move(entry));
        }
    } catch (const std::exception&) {
        return malformed;
    }
    for (const auto& entry : entries) {
        if (entry.time && (*entry.time < 0 || *entry.time > maxScriptSeconds))
            return "Time out of range: " + std::to_string(*entry.time) + " in \"" + entry.type + "\"";
    }
    return entries;
}

/// Dispatches one edit of a script like "/commands" does (middlewares, the one undo history); a refused edit
/// throws with the text "/commands" would answer, so the script reports it instead of counting it.
Task<> dispatchScriptEdit(const NetworkServer::RouteContext& context, CommandBus::AnyCommand command) {
    const auto result = co_await context.dispatcher->dispatch(std::move(command));
    if (result.isFailure()) throw std::runtime_error(CommandBus::toString(result.error()));
}

/// Carries out one entry, from and back on the main executor; throws with the text the script reports.
/// Edits go through the dispatcher and undo and redo through the user's one undo history; an undo with
/// nothing to undo still counts as carried out, an edit the dispatcher refuses does not. True when an undo
/// or redo entry stepped the history (the reply counts those apart, so a script sees where the history ended).
Task<bool> runScriptEntry(const NetworkServer::RouteContext& context, const ScriptEntry& entry) {
    auto timeline = context.callbacks.timelineProvider ? context.callbacks.timelineProvider() : nullptr;
    if (!timeline) throw std::runtime_error("Timeline not available");
    if (entry.type == "addTrack") {
        const auto type =
            entry.trackType == "audio" ? CoreMediaPlus::TrackType::audio : CoreMediaPlus::TrackType::video;
        // The model clamps the index: a negative one puts the track first, one beyond the end last.
        const std::int64_t index = std::max<std::int64_t>(entry.index.value_or(0), 0);
        co_await dispatchScriptEdit(context,
                                    CommandBus::makeCommand(AddTrackCommand({.trackType = type, .atIndex = index})));
    } else if (entry.type == "bladeAll") {
        if (!entry.time) throw std::runtime_error("Missing field: time");
        co_await dispatchScriptEdit(
            context, CommandBus::makeCommand(BladeAllCommand({.atTime = CoreMediaPlus::Rational(*entry.time, 1)})));
    } else if (entry.type == "undo" || entry.type == "redo") {
        const auto& step = entry.type == "undo" ? context.callbacks.undoHandler : context.callbacks.redoHandler;
        if (!step) throw std::runtime_error("Undo not configured");
        // Nothing to undo counts as carried out; a step that failed is reported like a refused edit.
        const auto result = co_await step();
        if (result.isFailure()) throw std::runtime_error(CommandBus::toString(result.error()));
        co_return result.didStep();
    } else {
        throw std::runtime_error("Unknown command: " + entry.type);
    }
    co_return false;
}

Task<HttpResponse> postScript(Context context, const HttpRequest& request) {
    if (request.body.empty()) co_return errorReply(400, "Empty body");
    auto decoded = decodeScript(request.body);
    if (auto* refusal = std::get_if<std::string>(&decoded)) co_return errorReply(400, *refusal);
    const auto entries = std::get<std::vector<ScriptEntry>>(std::move(decoded));

    std::int64_t executed = 0, undone = 0, redone = 0;
    Json::Value errors = Json::Value::array();
    for (const auto& entry : entries) {
        // One entry per turn of the main executor, so other work runs in between.
        if (!co_await toMainWhenReady(context)) {
            errors.push_back(entry.type + ": Engine not available");
            continue;
        }
        try {
            if (co_await runScriptEntry(*context, entry)) ++(entry.type == "undo" ? undone : redone);
            ++executed;
        } catch (const std::exception& error) {
            errors.push_back(entry.type + ": " + error.what());
        }
    }
    co_await resumeOn(*context->serverExecutor);
    co_return reply(200, Json::Value{{"executed", executed},
                                     {"undone", undone},
                                     {"redone", redone},
                                     {"errors", std::move(errors)},
                                     {"total", static_cast<std::int64_t>(entries.size())}});
}

// POST "/rebuild" -------------------------------------------------------------------------------------

Task<HttpResponse> postRebuild(Context context) {
    if (!context->callbacks.rebuildHandler) co_return errorReply(501, "Rebuild not configured");
    if (!co_await toMain(context)) co_return engineGone();
    std::exception_ptr failure;
    try {
        co_await context->callbacks.rebuildHandler();
    } catch (...) {
        failure = std::current_exception();
    }
    co_await resumeOn(*context->serverExecutor);
    if (failure) co_return errorReply(422, errorText(failure));
    co_return reply(200, Json::Value{{"success", true}, {"rebuilt", true}});
}

// POST "/effects" -------------------------------------------------------------------------------------

std::variant<NetworkServer::EffectsAction, HttpResponse> decodeEffectsAction(const std::string& text) {
    auto body = text.empty() ? std::nullopt : parseBody(text);
    const Json::Value* action = body && body->is_object() ? Json::optionalKey(*body, "action") : nullptr;
    const Json::Value* clip = body && body->is_object() ? Json::optionalKey(*body, "clipID") : nullptr;
    std::optional<Platform::Core::Uuid> clipID;
    if (clip && clip->is_string()) clipID = Platform::Core::Uuid::parse(clip->get<std::string>());
    if (!action || !action->is_string() || !clipID) return errorReply(400, "Expected {action, clipID, ...}");
    const auto name = action->get<std::string>();
    const Json::Value& object = *body;

    auto string = [&](std::string_view key) -> std::optional<std::string> {
        const auto* value = Json::optionalKey(object, key);
        if (!value || !value->is_string()) return std::nullopt;
        return value->get<std::string>();
    };
    auto integer = [&](std::string_view key) -> std::optional<std::int64_t> {
        const auto* value = Json::optionalKey(object, key);
        if (!value || !value->is_number_integer()) return std::nullopt;
        try {
            return Json::readInt64(*value);
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    auto number = [&](std::string_view key) -> std::optional<double> {
        const auto* value = Json::optionalKey(object, key);
        if (!value || !value->is_number()) return std::nullopt;
        return value->get<double>();
    };

    if (name == "add") {
        auto effectName = string("effectName");
        if (!effectName || effectName->empty()) return errorReply(400, "Missing effectName");
        return NetworkServer::EffectsAction{NetworkServer::EffectsAction::Add{*clipID, *effectName}};
    }
    if (name == "setParameter" || name == "addKeyframe") {
        auto index = integer("effectIndex");
        auto parameter = string("parameterName");
        auto value = number("value");
        const bool keyframe = name == "addKeyframe";
        const char* missing =
            keyframe ? "Missing effectIndex/parameterName/value/time" : "Missing effectIndex/parameterName/value";
        if (!index || !parameter || parameter->empty() || !value) return errorReply(400, missing);
        if (!keyframe)
            return NetworkServer::EffectsAction{
                NetworkServer::EffectsAction::SetParameter{*clipID, *index, *parameter, *value}};
        const auto* timeValue = Json::optionalKey(object, "time");
        auto time = timeValue ? timePair(*timeValue) : std::nullopt;
        if (!time) return errorReply(400, missing);
        if (time->second == 0) return errorReply(400, "Invalid time: the denominator is zero");
        const CoreMediaPlus::Rational rational(time->first, time->second);
        if (!rational.isValid() || rational.numerator() < 0) return errorReply(400, "Invalid time: out of range");
        return NetworkServer::EffectsAction{
            NetworkServer::EffectsAction::AddKeyframe{*clipID, *index, *parameter, rational, *value}};
    }
    return errorReply(400, "Unknown action: " + name);
}

Task<HttpResponse> postEffects(Context context, const HttpRequest& request) {
    auto decoded = decodeEffectsAction(request.body);
    if (auto* refusal = std::get_if<HttpResponse>(&decoded)) co_return std::move(*refusal);
    if (!context->callbacks.effectsHandler) co_return errorReply(501, "Effects not configured");
    if (!co_await toMainWhenReady(context)) co_return engineGone();
    std::optional<NetworkServer::EffectsOutcome> outcome;
    std::exception_ptr failure;
    try {
        outcome =
            co_await context->callbacks.effectsHandler(std::get<NetworkServer::EffectsAction>(std::move(decoded)));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await resumeOn(*context->serverExecutor);
    if (failure) co_return errorReply(422, errorText(failure));
    if (const auto* refused = std::get_if<CommandBus::CommandError>(&*outcome))
        co_return errorReply(422, CommandBus::toString(*refused));
    Json::Value object = Json::Value::object();
    for (const auto& [key, value] : std::get<NetworkServer::EffectsReply>(*outcome))
        std::visit([&, &key = key](const auto& v) { object[key] = v; }, value);
    co_return reply(200, object);
}

}  // namespace

Task<HttpResponse> routeRequest(Context context, HttpRequest request) {
    const auto& method = request.method;
    const auto& path = request.target;
    if (method == "GET" && path == "/health") {
        if (!isReady(*context)) co_return HttpResponse{503, "{\"status\":\"starting\"}", "application/json"};
        co_return HttpResponse{200, "{\"status\":\"ok\"}", "application/json"};
    }
    co_await resumeOn(*context->serverExecutor);
    if (method == "GET" && path == "/timeline") co_return co_await getTimeline(std::move(context));
    if (method == "GET" && path == "/transport") co_return co_await getTransport(std::move(context));
    if (method == "POST" && path == "/import") co_return co_await postImport(std::move(context), request);
    if (method == "POST" && path == "/commands") co_return co_await postCommand(std::move(context), request);
    if (method == "POST" && path == "/script") co_return co_await postScript(std::move(context), request);
    if (method == "POST" && path == "/rebuild") co_return co_await postRebuild(std::move(context));
    if (method == "POST" && path == "/effects") co_return co_await postEffects(std::move(context), request);
    co_return errorReply(404, "Not Found");
}

}  // namespace OrvantaAPI
