#pragma once

#include <functional>

#include "LookupCommand.h"
#include "Options.h"
#include "platform/StringList.h"

// `nupika-lookup --find`: the code of each written address given as an
// argument or read a line at a time, exactly one line of output for each
// (TSV, or one JSON object a line with --json), so that `paste` joins them to
// the input. Reads the national list as the store loaded it, and never its
// cache. `reportNoRecords` says that the list holds no record. Returns the
// exit status: 0 when every address was found (one, note, city), 1 when some
// were not or stayed undecided, 2 on a data error.
int FindAddresses(const TStringList& nationalList, const Options& options, LookupStreams& streams,
                  const std::function<void()>& reportNoRecords);
