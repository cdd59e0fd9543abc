// SPDX-License-Identifier: GPL-2.0-or-later

#include "tests/fidelity/PageLayout.h"

#include <algorithm>

namespace fidelity {

// Places sizes in one greedy pass, in input order, tracking the next free left edge and the
// tallest item on the current shelf.
PageLayout layOutOnShelves(const std::vector<Size>& sizes, int maxWidth, int gap) {
    PageLayout layout{{}, 0, 0};
    int left = gap;
    int shelfTop = gap;
    int shelfHeight = 0;
    for (const Size& size : sizes) {
        // The first test lets an item too wide for any shelf stand alone instead of leaving an
        // empty shelf above it. With maxWidth 100 and gap 10, a second 40-wide item would need 60
        // + 40 + 10 = 110, so it wraps.
        if (left > gap && left + size.width + gap > maxWidth) {
            shelfTop += shelfHeight + gap;
            left = gap;
            shelfHeight = 0;
        }
        layout.places.push_back({left, shelfTop});
        left += size.width + gap;
        shelfHeight = std::max(shelfHeight, size.height);
        layout.width = std::max(layout.width, left);
    }
    layout.height = shelfTop + shelfHeight + gap;
    return layout;
}

} // namespace fidelity
