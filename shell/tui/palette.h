// palette.h — the one colour table of the framework: roles, schemes and their attributes.
#pragma once

#include <cstdint>

namespace zeb::tui {

// Windows are blue, dialogs grey; menus, status line and desktop are the same in both.
enum class Scheme : uint8_t { Blue, Gray, Cyan };

enum class Role : uint8_t {
    Desktop,
    Shadow,
    MenuNormal,
    MenuDisabled,
    MenuShortcut,
    MenuSelected,
    MenuSelectedDisabled,
    MenuSelectedShortcut,
    StatusNormal,
    StatusDisabled,
    StatusShortcut,
    StatusSelected,
    FramePassive,
    FrameActive,
    FrameIcon,
    ScrollPage,
    ScrollControls,
    Text,  // static and parameter texts, viewer text
    EditorText,
    EditorSelected,
    ListNormal,
    ListFocused,
    ListSelected,
    ListDivider,
    LabelNormal,
    LabelSelected,
    LabelShortcut,
    ButtonNormal,
    ButtonDefault,
    ButtonSelected,
    ButtonDisabled,
    ButtonShortcut,
    ButtonShadow,
    ClusterNormal,
    ClusterSelected,
    ClusterShortcut,
    ClusterDisabled,
    InputNormal,
    InputSelected,
    InputArrows,
    HistoryArrow,
    HistorySides,
    Count
};

// PC attribute (background << 4 | foreground) of a role in a scheme.
uint8_t Colour(Scheme scheme, Role role);

// Desktop background character.
constexpr uint8_t kDesktopPattern = 176;

}  // namespace zeb::tui
