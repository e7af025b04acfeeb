#pragma once

#include <QString>
#include <functional>

// Opens the latest-version link with whatever the desktop associates with it
// (the desktop's opener, xdg-open); true when that worked.
using LinkOpener = std::function<bool(const QString& link)>;
// Puts another opener in place (tests record with one); an empty one brings
// the desktop's back. Returns the opener that was in place.
LinkOpener SetLinkOpener(LinkOpener opener);

// Reads the latest-version link from its file in the working folder and hands
// it to the opener in place; false for a missing or short file, a link too
// long to be one, or an opener that could not open it.
bool OpenLatestVersionLink();
