// The application's icon as the desktop takes it: GTK 4 knows icons only by their name in an
// icon theme, so the icon's largest image is written as a PNG into a private theme directory of
// the runtime directory, which the display then searches.
#pragma once

#include "platform/user/Resources.h"

#include <string>
#include <vector>

namespace afx::platform::gtk {

struct IconInTheme {
    std::string name;       // the icon's name in the theme
    std::string searchPath; // the directory that holds the theme (…/icons)
};

// Writes the largest decodable image of images as <searchPath>/hicolor/<n>x<n>/apps/<name>.png
// (once: the name follows the pixels). False, writing nothing, when no image decodes or the
// runtime directory cannot be had. Never calls GTK, so any thread may call it.
bool writeIconToTheme(const std::vector<IconImage>& images, const std::string& program,
                      IconInTheme& out);

} // namespace afx::platform::gtk
