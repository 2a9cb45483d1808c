/*
 * Bridges the research export across the module boundary: answerResearchData, on the module's
 * side, collects results, thins out progress calls and hands the encoded bytes to the shell's
 * receive callback, while callResearchData, on the shell's side, passes a Call as the opaque
 * context so progressOf and receiveOf can forward progress and keep the bytes before decoding.
 */
#include "ResearchHandOver.h"

namespace dovrel::research {

bool eachWithProgress(int total, const CountProgress& progress, const std::function<void(int i)>& each)
{
    for (int i = 0; i < total; ++i) {
        if (progress && !progress(i, total))
            return false;
        each(i);
    }
    // The closing report can still ask to stop; with total 0 it is the only call.
    return !progress || progress(total, total);
}

uint8_t answerResearchData(int32_t idDb, void* context, ResearchProgressFunction progress,
                           ResearchReceiveFunction receive,
                           const std::function<std::optional<TestResults>(int idDb, const CountProgress&)>& collect)
{
    if (!receive)
        return 0;
    // The shell's progress window repaints on every call: a few hundred calls are enough for a smooth bar.
    const std::optional<TestResults> results = collect(idDb, [&](int done, int total) {
        // Lets through the first call, the last and every 64th: 1000 examinees give 17 calls.
        const bool report = progress && (done == 0 || done >= total || done % 64 == 0);
        return !report || progress(context, done, total) != 0;
    });
    if (!results)
        return 0;
    const QByteArray bytes = encodeTestResults(*results);
    receive(context, reinterpret_cast<const uint8_t*>(bytes.constData()), bytes.size());
    return 1;
}

namespace {

struct Call {
    const CountProgress* progress;
    QByteArray bytes;
    bool received = false;
};

uint8_t DOVREL_CALL progressOf(void* context, int32_t done, int32_t total)
{
    const auto* call = static_cast<Call*>(context);
    return !*call->progress || (*call->progress)(done, total) ? 1 : 0;
}

void DOVREL_CALL receiveOf(void* context, const uint8_t* bytes, int64_t size)
{
    auto* call = static_cast<Call*>(context);
    if (bytes && size >= 0)
        call->bytes = QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
    // Set even for null bytes or a negative size, so an empty buffer then reaches
    // decodeTestResults.
    call->received = true;
}

} // namespace

std::optional<TestResults> callResearchData(ResearchDataFunction function, int idDb, const CountProgress& progress)
{
    Call call{&progress, {}, false};
    // Any result but 1, or a 1 without Receive ever called, counts as a stop or failure.
    if (function(static_cast<int32_t>(idDb), &call, &progressOf, &receiveOf) != 1 || !call.received)
        return std::nullopt;
    return decodeTestResults(call.bytes);
}

} // namespace dovrel::research
