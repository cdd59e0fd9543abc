// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/ColorValue.h"

#include <string>
#include <string_view>
#include <vector>

namespace fidelity {

// How the browser reads the page around the fragment: a page that declares itself HTML5, or an old
// page without a doctype, which browsers lay out in quirks mode. Fragments are pasted into both.
enum class DocumentMode { Standards, Quirks };

std::string_view modeName(DocumentMode mode);

// One fragment, shown in its own absolutely positioned block.
struct PageBlock {
    std::string id;
    int left;
    int top;
    std::string_view markup;
};

struct WrapperPage {
    DocumentMode mode = DocumentMode::Standards;
    quadrino::ColorValue pageColor = 0;
    std::string extraStyle; // rules added to the page's own style sheet
    std::string script;     // run after every block is in the document
};

// The whole page: body margin 0 in the page colour, and each fragment exactly as it would be saved.
std::string pageText(const WrapperPage& page, const std::vector<PageBlock>& blocks);

// "#RRGGBB" for CSS, red first (the colour value keeps red in its low byte).
std::string cssColor(quadrino::ColorValue color);

} // namespace fidelity
