// The expectations of scenario scripts on the ad requests the game made: the stand-in for the
// ad network keeps each load request as it arrived (its latest ones), so a script can check
// what the game asks of the network without a network.
#include <algorithm>

#include "engine/engine.h"
#include "scenario_commands.h"

namespace pt::scenario {
namespace {

// What one `expect ad-request` checks: a KIND and its values.
struct RequestCheck {
    // Completes both "expected the latest ad request ..." and "expected every ad request ...", so
    // each kind's text starts with "to".
    std::string expected;                                // "lists the test device \"X\""
    std::string (*actual)(const engine::AdLoadRecord&);  // what the request has instead
    // Plain function pointers, so the lambdas in check_of cannot capture the words; the whole step
    // comes in again as the second argument, the kind still at index 0 and the values from index
    // 1.
    bool (*holds)(const engine::AdLoadRecord&, const Words&);
};

// Quotes each word and joins them with commas; an empty list reads "none", so a failure message
// never ends in a blank.
std::string listed(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : ", ") + in_quotes(w);
    return out.empty() ? "none" : out;
}

// Shows the whole set of extras rather than one key, so a failed `extra` or `no-extra` also
// reveals a key that is there with another value.
std::string extras_of(const engine::AdLoadRecord& r) {
    std::string out;
    for (const auto& [key, value] : r.request.extras())
        out += (out.empty() ? "" : ", ") + in_quotes(key) + " = " + in_quotes(value);
    return "extras " + (out.empty() ? std::string("none") : out);
}

// Any tag other than the two constants reads "unspecified". The check and the failure message both
// go through these words, so they cannot disagree about a tag.
std::string child_directed_word(int tag) {
    if (tag == ads::tag_for_child_directed_treatment_true) return "true";
    if (tag == ads::tag_for_child_directed_treatment_false) return "false";
    return "unspecified";
}

bool contains(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// The words after the kind, by kind.
std::size_t values_of(const std::string& kind) {
    // The count doubles as the test of the kind: an unknown one fails here, before check_of reads
    // any value.
    if (kind == "extra") return 2;
    if (kind == "test-device" || kind == "keyword" || kind == "no-extra" ||
        kind == "child-directed" || kind == "unit")
        return 1;
    fail(
        "an ad request is checked for test-device, keyword, extra, no-extra, child-directed or "
        "unit, not " +
        in_quotes(kind));
}

// Called once before the script runs, for its failures alone, and again when the step runs, for
// the check itself. The command table asks for at least two words, so a[0] is there.
RequestCheck check_of(const Words& a) {
    // The table's range of 2 to 3 words cannot tell the kinds apart, so the exact count is settled
    // here, the kind included: 3 words for `extra`, 2 for the others. The indexes below rely on
    // it.
    if (a.size() != values_of(a[0]) + 1)
        fail("usage: expect ad-request " + a[0] +
             (a[0] == "extra"      ? " KEY VALUE"
              : a[0] == "no-extra" ? " KEY"
                                   : " VALUE"));
    const std::string& kind = a[0];
    if (kind == "test-device")
        return {"to list the test device " + in_quotes(a[1]),
                [](const engine::AdLoadRecord& r) {
                    return "test devices " + listed(r.request.test_devices());
                },
                [](const engine::AdLoadRecord& r, const Words& w) {
                    return contains(r.request.test_devices(), w[1]);
                }};
    if (kind == "keyword")
        return {"to carry the keyword " + in_quotes(a[1]),
                [](const engine::AdLoadRecord& r) {
                    return "keywords " + listed(r.request.keywords());
                },
                [](const engine::AdLoadRecord& r, const Words& w) {
                    return contains(r.request.keywords(), w[1]);
                }};
    if (kind == "extra")
        return {"to carry the extra " + in_quotes(a[1]) + " = " + in_quotes(a[2]), extras_of,
                [](const engine::AdLoadRecord& r, const Words& w) {
                    const std::string* value = r.request.extra(w[1]);
                    // A missing key gives a null pointer, which counts as not holding, the same as
                    // a different value.
                    return value && *value == w[2];
                }};
    if (kind == "no-extra")
        return {"to carry no extra " + in_quotes(a[1]), extras_of,
                [](const engine::AdLoadRecord& r, const Words& w) {
                    return r.request.extra(w[1]) == nullptr;
                }};
    if (kind == "child-directed") {
        if (a[1] != "true" && a[1] != "false" && a[1] != "unspecified")
            fail("the child-directed tag is true, false or unspecified, not " + in_quotes(a[1]));
        return {"to be tagged child-directed " + a[1],
                [](const engine::AdLoadRecord& r) {
                    return "child-directed " + child_directed_word(r.request.child_directed());
                },
                [](const engine::AdLoadRecord& r, const Words& w) {
                    return child_directed_word(r.request.child_directed()) == w[1];
                }};
    }
    // What is left is `unit`: values_of has already refused any kind not handled above.
    return {"to be for the ad unit " + in_quotes(a[1]),
            [](const engine::AdLoadRecord& r) { return "ad unit " + in_quotes(r.ad_unit_id); },
            [](const engine::AdLoadRecord& r, const Words& w) { return r.ad_unit_id == w[1]; }};
}

void check_request(const Words& a) {
    check_of(a);
}

// The latest request the game made.
void run_latest(Context& c, const Words& a) {
    const RequestCheck check = check_of(a);
    const auto& requests = c.engine.ads().requests();
    // Having no request is a failure for each kind, `no-extra` too, which would otherwise pass
    // without anything having been checked.
    if (requests.empty())
        fail("expected the latest ad request " + check.expected +
             ", actual no ad request was made");
    const engine::AdLoadRecord& latest = requests.back();
    if (!check.holds(latest, a))
        fail("expected the latest ad request " + check.expected + ", actual " +
             check.actual(latest));
}

// Every request kept: the service keeps the latest ones (AdService::recorded_requests).
void run_every(Context& c, const Words& a) {
    const RequestCheck check = check_of(a);
    const engine::AdService& ads = c.engine.ads();
    const auto& requests = ads.requests();
    if (requests.empty())
        fail("expected every ad request " + check.expected + ", actual no ad request was made");
    // Requests are numbered from 1 over all that were made, not over those kept: with 12 made and
    // 10 kept, the oldest kept one is 12 - 10 + 1 = 3, and the messages say "request 3 of 12".
    const std::uint64_t first = ads.request_count() - requests.size() + 1;
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (!check.holds(requests[i], a))
            fail("expected every ad request " + check.expected + ", actual request " +
                 std::to_string(first + i) + " of " + std::to_string(ads.request_count()) +
                 " (frame " + std::to_string(requests[i].frame) + ") has " +
                 check.actual(requests[i]));
}

// Both commands share the check before the run and differ in which requests they look at. The
// counts 2 and 3 include KIND.
const Command commands[] = {
    {"expect ad-request", "expect ad-request KIND VALUE...", 2, 3, check_request, run_latest},
    {"expect ad-requests", "expect ad-requests KIND VALUE...", 2, 3, check_request, run_every},
};

}  // namespace

std::span<const Command> ad_expectations() {
    return commands;
}

}  // namespace pt::scenario
