// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include <vector>

namespace fidelity {

struct Size {
    int width;
    int height;
};

struct Place {
    int left;
    int top;
};

struct PageLayout {
    std::vector<Place> places; // one per size, in the same order
    int width;                 // the page's extent, the last gap included
    int height;
};

// Lays the sizes out left to right in shelves no wider than maxWidth, with gap pixels of page
// between any two of them and along the page's edges, so that every picture has a ring of page
// around it that the comparison can check.
PageLayout layOutOnShelves(const std::vector<Size>& sizes, int maxWidth, int gap);

} // namespace fidelity
