// The pages the window tests, the demo and the window benchmark gather from: /list_<n>.htm, each
// with a fixed number of <li> items, all slow pages.
#pragma once

#include "LoopbackSite.h"

#include <string>
#include <vector>

namespace tarvik {

std::vector<test::LoopbackPage> ListPages(int recordsPerPage);
// The wildcard address of the list pages of a site that serves them.
std::string ListPagesUrl(const test::LoopbackSite& site);

} // namespace tarvik
