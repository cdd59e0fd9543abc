// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Every harness links FuzzApplication.cpp, whose LLVMFuzzerInitialize creates the one
// QGuiApplication that Qt's image plugins, fonts and SVG renderer need, on the offscreen platform.
