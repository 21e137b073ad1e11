#include "Kivro/Platform/linux/SpeechModule/PocketSphinxEngine.h"

#include "Kivro/Platform/linux/PocketSphinxEngines.h"

#include "KivroCore/AI/DictationStyle.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kivro {

namespace {

void silenceLibraryLog() {
    // The decoder writes its progress (never the words) to standard error unless told otherwise.
    static std::once_flag once;
    std::call_once(once, [] { err_set_logfp(nullptr); });
}

} // namespace

PocketSphinxEngine::PocketSphinxEngine(const std::filesystem::path& folder) {
    silenceLibraryLog();
    const std::string hmm = (folder / "en-us").string();
    const std::string lm = (folder / "en-us.lm.bin").string();
    const std::string dict = (folder / "cmudict-en-us.dict").string();
    m_config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-lm", lm.c_str(), "-dict",
                           dict.c_str(), "-logfn", "/dev/null", nullptr);
    if (!m_config)
        throw SpeechError("The speech model in " + folder.string() + " could not be read.");
    m_decoder = ps_init(m_config);
    if (!m_decoder) {
        cmd_ln_free_r(m_config);
        throw SpeechError("The speech model in " + folder.string() + " could not be loaded.");
    }
}
PocketSphinxEngine::~PocketSphinxEngine() {
    ps_free(m_decoder);
    cmd_ln_free_r(m_config);
}

std::vector<std::string> PocketSphinxEngine::transcribe(const std::vector<float>& samples,
                                                        const SpeechOptions& options) {
    if (options.language && *options.language != "en")
        throw SpeechError("No speech model for " + dictationLanguageName(*options.language) +
                          " on this computer.");
    const std::vector<short> pcm = PocketSphinxEngines::toPcm16(samples);
    if (ps_start_utt(m_decoder) < 0)
        throw SpeechError("The speech engine could not start decoding.");
    // The whole recording in one call, normalised on itself: the same samples always give the
    // same words, whatever was decoded before.
    if (ps_process_raw(m_decoder, pcm.data(), pcm.size(), FALSE, TRUE) < 0) {
        ps_end_utt(m_decoder);
        throw SpeechError("The speech engine could not decode the recording.");
    }
    if (ps_end_utt(m_decoder) < 0)
        throw SpeechError("The speech engine could not finish decoding.");
    int32 score = 0;
    const char* hyp = ps_get_hyp(m_decoder, &score);
    if (!hyp || !*hyp)
        return {};
    return {std::string(hyp)};
}

} // namespace kivro
