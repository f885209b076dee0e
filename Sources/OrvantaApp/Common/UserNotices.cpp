/*
 * Logs a refusal's text, then emits it as a signal from the one shared object that listeners
 * connect to.
 */
#include "OrvantaApp/Common/UserNotices.h"

#include "Platform/Core/Log.h"

namespace OrvantaApp {

UserNotices& UserNotices::shared() {
    static UserNotices notices;
    return notices;
}

void UserNotices::refuse(const std::string& message) {
    Platform::Core::Log::line("[OrvantaApp] ", message);
    Q_EMIT shared().refused(QString::fromStdString(message));
}

}  // namespace OrvantaApp
