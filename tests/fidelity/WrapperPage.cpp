// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/WrapperPage.h"

#include <cstdio>

namespace fidelity {

// Builds the text of a test page by appending to one string, front to back: optional doctype,
// style sheet, positioned blocks, optional script. The page colour passes through cssColor on its
// way into the style sheet.
std::string_view modeName(DocumentMode mode) {
    return mode == DocumentMode::Standards ? "standards" : "quirks";
}

std::string cssColor(quadrino::ColorValue color) {
    // Exactly fits seven characters and the closing NUL: 0x5A3C1E becomes "#1E3C5A".
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", color & 0xFFu, (color >> 8) & 0xFFu,
                  (color >> 16) & 0xFFu);
    return text;
}

std::string pageText(const WrapperPage& page, const std::vector<PageBlock>& blocks) {
    std::string text;
    if (page.mode == DocumentMode::Standards) {
        text += "<!DOCTYPE html>\n";
    }
    text += "<html><head><meta charset=\"utf-8\"><title>fidelity</title><style>\n";
    text += "html, body { margin: 0; padding: 0; background: " + cssColor(page.pageColor) + "; }\n";
    text += ".block { position: absolute; margin: 0; padding: 0; }\n";
    // Follows the built-in rules, so an extra rule of equal specificity wins over them.
    text += page.extraStyle;
    text += "</style></head><body>\n";
    for (const PageBlock& block : blocks) {
        text += "<div class=\"block\" id=\"" + block.id +
                "\" style=\"left: " + std::to_string(block.left) +
                "px; top: " + std::to_string(block.top) + "px;\">\n";
        // Goes in unescaped, since the browser must parse the fragment as HTML.
        text += block.markup;
        text += "</div>\n";
    }
    if (!page.script.empty()) {
        text += "<script>\n" + page.script + "</script>\n";
    }
    text += "</body></html>\n";
    return text;
}

} // namespace fidelity
