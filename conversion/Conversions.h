// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

#include "conversion/BudgetSearch.h"
#include "conversion/ConversionRequest.h"
#include "conversion/LineWriter.h"
#include "conversion/OutputBuffer.h"
#include "conversion/Picture.h"

#include <optional>

namespace quadrino {

// Converts the picture as the request asks, the opening of a whole page first when it asks for
// one. Both forms write the same lines byte for byte; they differ in where the lines go:
// - into an OutputBuffer, which is emptied once the request has passed its checks and holds the
//   whole markup afterwards (the window keeps it to save and to copy);
// - through a LineWriter, whose sink gets the rows as they are made, so memory does not grow with
//   the output; the writer is finished at the end, so on return every byte has reached the sink.
// A request that checkRequest() refuses throws ConversionError before anything is written. An
// exception from Picture::readRow or from the writer's sink propagates unchanged and leaves the
// lines written so far.
//
// The compact table reads the whole picture into memory first, since its cells look down into
// later rows; the other conversions read one row at a time.
//
// A lossy compact request returns the picture as its table shows it, with the tolerance chosen,
// the bytes and the error; a budget it cannot meet throws ConversionError before anything is
// written. Other requests return nothing.
std::optional<ReducedPicture> convert(const Picture& picture, const ConversionRequest& request,
                                      OutputBuffer& buffer);
std::optional<ReducedPicture> convert(const Picture& picture, const ConversionRequest& request,
                                      LineWriter& writer);

} // namespace quadrino
