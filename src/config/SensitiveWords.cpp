// GCC 12 reports std::function members inside <regex> as maybe-uninitialized when sanitizers
// change its inlining; the warning is about the library's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <memory>
#include <regex>

#include "config/ConfigLog.h"
#include "config/Configures.h"

namespace Configures {

namespace {

// The pattern comes from a file a downloaded update can replace, so it is compiled once and a bad
// one leaves no filter rather than an exception in the middle of the profile step.
struct WordsFilter {
    bool compiled = false;
    std::unique_ptr<std::regex> pattern;
};
WordsFilter gWords;

}  // namespace

void resetSensitiveWords() { gWords = WordsFilter{}; }

bool matchesSensitiveWords(const std::string& name) {
    if (!sensitiveWords || sensitiveWords->empty()) return false;
    if (!gWords.compiled) {
        gWords.compiled = true;
        try {
            gWords.pattern = std::make_unique<std::regex>(*sensitiveWords, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            configLogDataError("configures/config_words.json", "words", e.what());
            gWords.pattern.reset();
        }
    }
    if (!gWords.pattern) return false;
    try {
        return std::regex_match(name, *gWords.pattern);
    } catch (const std::regex_error& e) {
        // Matching can exhaust the library's limits on a hostile pattern.
        configLogDataError("configures/config_words.json", "words", e.what());
        return false;
    }
}

}  // namespace Configures
