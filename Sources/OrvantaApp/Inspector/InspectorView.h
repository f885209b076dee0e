#pragma once
// InspectorView: the panel of the selected clip — a row of four tabs (Clip, Effects, Audio, Subs) over the
// current tab's content. It follows the first clip of the timeline's selection (in the selection set's
// order) that names a clip of the timeline; without one, the Clip, Effects and Audio tabs show the empty
// state "No Selection", while the Subs tab works on the timeline's subtitle tracks regardless.
//
// Everything is read live: one RepaintBridge takes the timeline's, the followed clip's, the effect stacks',
// the subtitle tracks' and the transport's announcements and refreshes the current tab once per turn. The
// content is rebuilt only when the tab or the followed clip changes. Main executor only.
#include <QWidget>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Core/Uuid.h"

class QToolButton;
class QVBoxLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;

enum class InspectorTab { clip, effects, audio, subtitles };
inline constexpr InspectorTab allInspectorTabs[] = {InspectorTab::clip, InspectorTab::effects, InspectorTab::audio,
                                                    InspectorTab::subtitles};
/// "Clip", "Effects", "Audio", "Subs".
std::string_view rawValue(InspectorTab tab);
/// The tab of exactly one of those texts (case-sensitive), or none.
std::optional<InspectorTab> inspectorTabFrom(std::string_view raw);
/// "film", "sparkles", "waveform", "captions.bubble".
const char* iconName(InspectorTab tab);

class InspectorView final : public QWidget {
    Q_OBJECT
public:
    explicit InspectorView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~InspectorView() override;

    InspectorTab tab() const { return tab_; }
    void setTab(InspectorTab tab);
    QToolButton& tabButton(InspectorTab tab) { return *tabs_[static_cast<std::size_t>(tab)]; }
    /// The content shown now (a tab's view or the empty state, object name "inspector.empty").
    QWidget* content() const { return content_; }
    /// The clip followed now, if any.
    std::optional<Platform::Core::Uuid> followedClip() const { return followed_; }
    RepaintBridge& bridge() { return *bridge_; }

private:
    void refresh();
    void watchModels();
    std::optional<Platform::Core::Uuid> findFollowedClip() const;

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    InspectorTab tab_ = InspectorTab::clip;
    std::vector<QToolButton*> tabs_;
    QVBoxLayout* area_;
    QWidget* content_ = nullptr;
    std::optional<InspectorTab> shownTab_;
    std::optional<Platform::Core::Uuid> followed_;
    RepaintBridge* bridge_;
};

}  // namespace OrvantaApp
