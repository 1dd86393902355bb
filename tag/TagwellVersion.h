// SPDX-License-Identifier: LGPL-2.1-or-later
// The version of the tag library a program is compiled against (Tagwell.h and Tagmoor.h include
// it): major.minor.patch, and as one number for comparisons,
//   #if TAGWELL_LIBRARY_VERSION >= TAGWELL_MAKE_LIBRARY_VERSION(1, 1, 0)
// The build checks that it says the project's version. (TAGWELL_VERSION of Tagwell.h is the
// historical version number the library's interface has always carried, 0x02000612; no
// operation uses it, and it does not follow the releases.)
#pragma once

#define TAGWELL_LIBRARY_VERSION_MAJOR 1
#define TAGWELL_LIBRARY_VERSION_MINOR 0
#define TAGWELL_LIBRARY_VERSION_PATCH 0
#define TAGWELL_LIBRARY_VERSION_STRING "1.0.0"
#define TAGWELL_MAKE_LIBRARY_VERSION(major, minor, patch) (((major) << 16) | ((minor) << 8) | (patch))
#define TAGWELL_LIBRARY_VERSION TAGWELL_MAKE_LIBRARY_VERSION(TAGWELL_LIBRARY_VERSION_MAJOR, TAGWELL_LIBRARY_VERSION_MINOR, TAGWELL_LIBRARY_VERSION_PATCH)
