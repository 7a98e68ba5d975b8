// A 64 KiB payload cut into the terminal's chunks and put back together by the assembler,
// beside its floor in the same run: a plain loop that cuts the same message bytes into the
// same slices (each part behind its length byte, 20 bytes a slice) and appends them to one
// reserved buffer.
#include <algorithm>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench/support/CapturingReporter.h"
#include "instore/terminal/TKMessageAssembler.h"
#include "instore/terminal/TKMessageChunker.h"

namespace {

// Measures the cost of sending a message through the chunker and assembler against the cost of the
// bare byte copying. Both benchmarks read one shared payload, built on first use and never
// changed, so they handle the same bytes. The main function runs them interleaved through one
// reporter, then divides the first's median time by the second's.
const plat::Bytes& framesPayload() {
    static const plat::Bytes payload = [] {
        plat::Bytes bytes(64 * 1024);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        return bytes;
    }();
    return payload;
}

void BM_ChunkAndAssemble(benchmark::State& state) {
    const tovan::TKMessageChunker chunker;
    for (auto _ : state) {
        // A new assembler each round, so no partial message carries over from the round before.
        tovan::TKMessageAssembler assembler;
        std::optional<tovan::TKMessage> message;
        for (const auto& chunk : chunker.chunkMessage(tovan::TKMessage(0, framesPayload())))
            if (auto done = assembler.addChunk(chunk)) message = std::move(done);
        // Only the size is compared, so a payload of the right length with altered bytes would
        // still pass.
        if (!message || message->payload.size() != framesPayload().size()) {
            state.SkipWithError("the message did not come back");
            return;
        }
        benchmark::DoNotOptimize(message->payload.data());
    }
}
BENCHMARK(BM_ChunkAndAssemble)->Unit(benchmark::kMicrosecond);

void BM_PlainSlices(benchmark::State& state) {
    const plat::Bytes& payload = framesPayload();
    for (auto _ : state) {
        // The last four bytes are the payload's length, big-endian: 0, 1, 0, 0 is 65536.
        plat::Bytes message{0, 0, 1, 0, 0};
        message.insert(message.end(), payload.begin(), payload.end());
        std::vector<plat::Bytes> slices;
        // The 65541 message bytes make 257 full parts and a last one of 6. 255 is the most a
        // single length byte can state.
        for (size_t part = 0; part < message.size(); part += 255) {
            const size_t length = std::min<size_t>(255, message.size() - part);
            plat::Bytes framed{static_cast<uint8_t>(length)};
            framed.insert(framed.end(), message.begin() + static_cast<long>(part),
                          message.begin() + static_cast<long>(part + length));
            // A full part is 256 bytes with its length byte: twelve slices of 20 and one of 16.
            for (size_t at = 0; at < framed.size(); at += 20)
                slices.emplace_back(framed.begin() + static_cast<long>(at),
                                    framed.begin() + static_cast<long>(std::min(framed.size(), at + 20)));
        }
        plat::Bytes out;
        out.reserve(payload.size());
        for (const auto& slice : slices) out.insert(out.end(), slice.begin(), slice.end());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_PlainSlices)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!tovan::bench::initializeInterleaved(argc, argv, 7)) return 1;
    tovan::bench::CapturingReporter reporter;
    const bool ran = tovan::bench::runSpecified(reporter, "terminal_frames");
    benchmark::Shutdown();
    // A run that threw skips the ratio; a benchmark without times also gives exit status 1.
    return ran && reporter.printRatio("terminal_frames", "BM_ChunkAndAssemble", "BM_PlainSlices") ? 0 : 1;
}
