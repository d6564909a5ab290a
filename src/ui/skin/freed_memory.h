// SPDX-License-Identifier: GPL-3.0-or-later
// Handing the memory of closed windows back to the system. Their pictures
// are megabytes each; the C library keeps what is freed for later use unless
// told otherwise, so a window opened once would cost its pictures for good.
#pragma once

namespace kelvoran::ui {

// Once control is back in the event loop (the window's pictures and any
// window deleted later are freed by then), returns free memory to the
// system. Window thread only.
void ReturnFreedMemorySoon();

}  // namespace kelvoran::ui
