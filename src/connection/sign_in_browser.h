#pragma once
// A sign-in that the server continues on a web page: the page opens in the user's default browser and the
// status window says that the sign-in goes on there. The run itself waits for the daemon, which gives up
// by itself when the server's pending time runs out.
#include <string>

namespace corvix {

// Opens `url` (http or https only; anything else is refused) for connection `index`.
void OpenSignInPage(int index, const std::string& url);

}  // namespace corvix
