// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

namespace platform {

// The kinds of component a form's stored layout can hold.
enum class ControlKind {
    Image,
    Bevel,
    Shape,
    Label,
    Button,
    Memo,
    CheckBox,
    OpenPictureDialog,
    SaveDialog,
    PopupMenu,
    MenuItem // an item of the nearest PopupMenu above it in the layout
};

// One row of a form's stored layout. Geometry is in designed pixels of the client area (before
// scaling) and means nothing for the dialogs and menus, which are not controls on the window.
struct ControlDesign {
    const char* name;
    ControlKind kind;
    int left;
    int top;
    int width;
    int height;
    const char* caption; // UTF-8; empty for kinds without a caption
    bool shown;
    int tabOrder; // position in the Tab key's cycle; noTabStop for kinds that take no focus
};

inline constexpr int noTabStop = -1;

} // namespace platform
