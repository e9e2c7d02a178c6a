#include <memory>

#include <re2/re2.h>

#include "config/ConfigLog.h"
#include "config/Configures.h"

namespace Configures {

namespace {

// RE2 matches in time linear in the name whatever the pattern, which a downloaded update can
// replace. Byte for byte (Latin-1), as the pattern has always been read: a name that is not valid
// UTF-8 is still matched.
RE2::Options wordsOptions() {
    RE2::Options options;
    options.set_encoding(RE2::Options::EncodingLatin1);
    options.set_log_errors(false);
    return options;
}

struct WordsFilter {
    bool compiled = false;
    std::unique_ptr<RE2> pattern;
};
WordsFilter gWords;

}  // namespace

std::string sensitiveWordsError(const std::string& pattern) {
    const RE2 compiled(pattern, wordsOptions());
    return compiled.ok() ? std::string() : compiled.error();
}

void resetSensitiveWords() { gWords = WordsFilter{}; }

bool matchesSensitiveWords(const std::string& name) {
    if (!sensitiveWords || sensitiveWords->empty()) return false;
    if (!gWords.compiled) {
        gWords.compiled = true;
        auto pattern = std::make_unique<RE2>(*sensitiveWords, wordsOptions());
        if (pattern->ok()) {
            gWords.pattern = std::move(pattern);
        } else {
            configLogDataError("configures/config_words.json", "words", pattern->error().c_str());
        }
    }
    return gWords.pattern && RE2::FullMatch(name, *gWords.pattern);
}

}  // namespace Configures
