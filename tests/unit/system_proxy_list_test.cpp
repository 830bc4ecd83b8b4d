/*
 * Pins down how a system proxy setting is reduced to the part used for plain HTTP, and which
 * message number belongs to each failure reason. One parameterised test feeds a list per case to
 * ReduceProxyList and compares the text that comes back. A separate test checks the mapping from
 * failure to number and shares no state with it.
 */
#include "system_proxy_list.h"

#include <gtest/gtest.h>

namespace corvix {
namespace {

struct ListCase {
  const char* list;
  const char* expected;
};

class ReduceProxyListTest : public ::testing::TestWithParam<ListCase> {};

// The list is streamed into the message because ListCase has no printer of its own, so a failing
// case would otherwise show little more than raw bytes.
TEST_P(ReduceProxyListTest, GivesTheHttpProxy) {
  EXPECT_EQ(ReduceProxyList(GetParam().list), GetParam().expected) << "list: " << GetParam().list;
}

// Entries are parted at blanks alone. In the semicolon case the whole text is therefore one entry,
// and everything after its leading "http=" comes back, the "https=" part included.
INSTANTIATE_TEST_SUITE_P(
    Lists, ReduceProxyListTest,
    ::testing::Values(ListCase{"", ""},                                                        // nothing at all
                      ListCase{"10.1.1.1:8080", "10.1.1.1:8080"},                              // one proxy for all
                      ListCase{"10.1.1.1", "10.1.1.1"},                                        // without a port
                      ListCase{"10.1.1.1:8080 10.1.1.2:8080", "10.1.1.1:8080 10.1.1.2:8080"},  // taken whole
                      ListCase{"http=10.1.1.1:8080 ftp=10.1.1.2:21", "10.1.1.1:8080"},         // first entry
                      ListCase{"ftp=10.1.1.2:21 http=10.1.1.1:8080", "10.1.1.1:8080"},         // last entry
                      ListCase{"ftp=a:21 http=b:81 socks=c:1080", "b:81"},                     // middle entry
                      ListCase{"https=10.1.1.3:443", ""},                                      // not "http="
                      ListCase{"HTTP=10.1.1.1:8080", ""},                                      // case-sensitive
                      ListCase{"ftp=a:21 https=b:443", ""},                                    // none found
                      ListCase{"http=10.1.1.1:8080;https=10.1.1.3:443", "10.1.1.1:8080;https=10.1.1.3:443"},
                      ListCase{"ftp=a:21  http=b:81", "b:81"},  // two blanks
                      ListCase{"http=", ""},                    // empty entry
                      ListCase{"xhttp=a:1 http=b:2", "b:2"},    // only at an entry's start
                      ListCase{"ftp=a:21 ", ""}));              // ends in a blank

// The numbers are written out rather than computed, so renumbering on either side fails here. None
// gives 0, while the failures run from 1613 to 1617.
TEST(SystemProxyFailures, EachReasonHasItsCatalogueText) {
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::None), 0u);
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::QueryFailed), 1613u);
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::NoMemoryForInfo), 1614u);
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::NoMemoryForList), 1615u);
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::NoMemoryForEntry), 1616u);
  EXPECT_EQ(SystemProxyFailureMessageId(SystemProxyFailure::UnknownType), 1617u);
}

}  // namespace
}  // namespace corvix
