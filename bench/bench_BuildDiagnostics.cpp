// How fast build output is scanned for diagnostics: the run log cuts every chunk of a build
// into lines and hands each line to the diagnostic parser, so this cost is paid on every line
// of every build. The generated log mixes what xcodebuild prints: long compiler invocations,
// compile and link steps, source excerpts with carets, notes, warnings and errors.
//
// Run it from a release build:
//   cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLSTEM_BUILD_BENCHMARKS=ON
//   -DQUILLSTEM_BUILD_TESTS=OFF cmake --build build/bench --target bench_BuildDiagnostics &&
//   build/bench/bench/bench_BuildDiagnostics
// "MB/s" counts the log's UTF-8 bytes (10^6 per MB), as the tool wrote them.

#include "Models/BuildDiagnostic.h"
#include "Models/BuildFailureScanner.h"
#include "Models/BuildOutputLines.h"
#include "Models/LineBreaks.h"

#include <QString>
#include <QStringList>

#include <cstdint>

#include <benchmark/benchmark.h>

namespace {

constexpr int logLineCount = 250'000;

// A fixed sequence, so that every run measures the same log.
class Sequence
{
public:
    std::uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    int below(int bound) { return static_cast<int>(next() % static_cast<std::uint32_t>(bound)); }

private:
    std::uint32_t m_state = 20260301u;
};

QString sourcePath(Sequence &random)
{
    return QStringLiteral("/Users/dev/Projects/Quarry/Sources/Feature%1/Screen%2View.swift")
            .arg(random.below(40))
            .arg(random.below(120));
}

QString frontendInvocation(Sequence &random)
{
    QString line = QStringLiteral("    "
                                  "/Applications/Xcode.app/Contents/Developer/Toolchains/"
                                  "XcodeDefault.xctoolchain/usr/bin/"
                                  "swift-frontend -frontend -c");
    for (int i = 0; i < 12; ++i)
        line += u' ' + sourcePath(random);
    line += QStringLiteral(
                    " -primary-file %1 -emit-dependencies-path "
                    "/Users/dev/Library/Developer/Xcode/DerivedData/"
                    "Quarry-abc/Build/Intermediates.noindex/Quarry.build/Debug-iphonesimulator/"
                    "Quarry.build/"
                    "Objects-normal/arm64/Screen.d -target arm64-apple-ios17.0-simulator "
                    "-enable-objc-interop "
                    "-sdk "
                    "/Applications/Xcode.app/Contents/Developer/Platforms/iPhoneSimulator.platform/"
                    "Developer/"
                    "SDKs/iPhoneSimulator18.4.sdk -I "
                    "/Users/dev/Library/Developer/Xcode/DerivedData/Quarry-abc/"
                    "Build/Products/Debug-iphonesimulator -enable-testing -g -module-cache-path "
                    "/Users/dev/Library/"
                    "Developer/Xcode/DerivedData/ModuleCache.noindex -swift-version 5 "
                    "-enforce-exclusivity=checked "
                    "-Onone -D DEBUG -new-driver-path "
                    "/Applications/Xcode.app/Contents/Developer/Toolchains/"
                    "XcodeDefault.xctoolchain/usr/bin/swift-driver -module-name Quarry -o "
                    "/Users/dev/Library/"
                    "Developer/Xcode/DerivedData/Quarry-abc/Build/Intermediates.noindex/Screen.o")
                    .arg(sourcePath(random));
    return line;
}

QString logLine(Sequence &random)
{
    const int roll = random.below(1000);
    if (roll < 8)
        return sourcePath(random)
                + QStringLiteral(":%1:%2: error: cannot find 'viewModel%3' in scope")
                          .arg(random.below(900) + 1)
                          .arg(random.below(80) + 1)
                          .arg(random.below(50));
    if (roll < 35)
        return sourcePath(random)
                + QStringLiteral(":%1:%2: warning: variable 'item%3' was never mutated; consider "
                                 "changing to 'let' constant")
                          .arg(random.below(900) + 1)
                          .arg(random.below(80) + 1)
                          .arg(random.below(50));
    if (roll < 45)
        return sourcePath(random)
                + QStringLiteral(":%1:%2: note: did you mean 'viewModel'?")
                          .arg(random.below(900) + 1)
                          .arg(random.below(80) + 1);
    if (roll < 50)
        return QStringLiteral("ld: warning: ignoring duplicate libraries: '-lc++'");
    if (roll < 52)
        return QStringLiteral("error: Signing for \"Quarry\" requires a development team.");
    if (roll < 130)
        return QStringLiteral("        let item%1 = store.load(id: identifier, options: .default)")
                .arg(random.below(50));
    if (roll < 180)
        return QStringLiteral("                   ^~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~");
    if (roll < 260)
        return frontendInvocation(random);
    if (roll < 330)
        return QStringLiteral("    cd /Users/dev/Projects/Quarry");
    if (roll < 380)
        return QString();
    if (roll < 420)
        return QStringLiteral("CompileC "
                              "/Users/dev/Library/Developer/Xcode/DerivedData/Quarry-abc/Build/"
                              "Intermediates.noindex/"
                              "Quarry.build/Debug-iphonesimulator/Quarry.build/Objects-normal/"
                              "arm64/Bridge%1.o "
                              "/Users/dev/Projects/Quarry/Sources/Legacy/Bridge%1.m normal arm64 "
                              "objective-c "
                              "com.apple.compilers.llvm.clang.1_0.compiler (in target 'Quarry' "
                              "from project 'Quarry')")
                .arg(random.below(30));
    if (roll < 430)
        return QStringLiteral(
                "Ld /Users/dev/Library/Developer/Xcode/DerivedData/Quarry-abc/Build/Products/"
                "Debug-iphonesimulator/Quarry.app/Quarry normal (in target 'Quarry' from project "
                "'Quarry')");
    if (roll < 440)
        return QStringLiteral(
                "SwiftDriverJobDiscovery normal arm64 Emitting module for Quarry (in target "
                "'Quarry' from project 'Quarry')");
    return QStringLiteral("SwiftCompile normal arm64 Compiling\\ Screen%1View.swift %2 (in target "
                          "'Quarry' "
                          "from project 'Quarry')")
            .arg(random.below(120))
            .arg(sourcePath(random));
}

struct BuildLog
{
    QString text;
    qint64 utf8Bytes = 0;
    qint64 lines = 0;
    qint64 diagnostics = 0;
};

const BuildLog &buildLog()
{
    static const BuildLog log = [] {
        Sequence random;
        QStringList lines;
        lines.reserve(logLineCount);
        for (int i = 0; i < logLineCount; ++i)
            lines.append(logLine(random));
        BuildLog result;
        result.text = lines.join(u'\n') + u'\n';
        result.utf8Bytes = result.text.toUtf8().size();
        result.lines = logLineCount;
        LineBreaks::forEachLine(result.text, [&result](QStringView line) {
            if (BuildDiagnostic::parse(line))
                ++result.diagnostics;
        });
        return result;
    }();
    return log;
}

void reportThroughput(benchmark::State &state, const BuildLog &log)
{
    using benchmark::Counter;
    state.counters["MB/s"]
            = Counter(static_cast<double>(log.utf8Bytes) / 1e6, Counter::kIsIterationInvariantRate);
    state.counters["lines/s"]
            = Counter(static_cast<double>(log.lines), Counter::kIsIterationInvariantRate);
    state.counters["lines"] = static_cast<double>(log.lines);
    state.counters["MB"] = static_cast<double>(log.utf8Bytes) / 1e6;
    state.counters["diagnostics"] = static_cast<double>(log.diagnostics);
}

// The whole road of the run log: cut into lines, parse every one.
void splitAndParse(benchmark::State &state)
{
    const BuildLog &log = buildLog();
    for (auto _ : state) {
        qint64 found = 0;
        LineBreaks::forEachLine(log.text, [&found](QStringView line) {
            if (BuildDiagnostic::parse(line))
                ++found;
        });
        benchmark::DoNotOptimize(found);
    }
    reportThroughput(state, log);
}
BENCHMARK(splitAndParse)->Unit(benchmark::kMillisecond);

// The line cutting alone, to see what the parser adds.
void splitOnly(benchmark::State &state)
{
    const BuildLog &log = buildLog();
    for (auto _ : state) {
        qint64 length = 0;
        LineBreaks::forEachLine(log.text, [&length](QStringView line) { length += line.size(); });
        benchmark::DoNotOptimize(length);
    }
    reportThroughput(state, log);
}
BENCHMARK(splitOnly)->Unit(benchmark::kMillisecond);

// The failure headline's scan, paid once per failed build: a log whose error comes last is read
// whole, every line through the headline rule.
void headlineOfEveryLine(benchmark::State &state)
{
    const BuildLog &log = buildLog();
    for (auto _ : state) {
        qint64 found = 0;
        LineBreaks::forEachLine(log.text, [&found](QStringView line) {
            if (BuildOutputLines::headline(line))
                ++found;
        });
        benchmark::DoNotOptimize(found);
    }
    reportThroughput(state, log);
}
BENCHMARK(headlineOfEveryLine)->Unit(benchmark::kMillisecond);

// What a failed build pays once, on the main thread: the whole log scanned for what broke first,
// step headers followed, when its first failure is a build step's at the very end.
void firstFailureAtTheEnd(benchmark::State &state)
{
    const BuildLog &log = buildLog();
    QString text = log.text;
    // The generated log names errors of its own; without "error:" the scan reads it to the end.
    text.replace(QStringLiteral("error:"), QStringLiteral("errors"));
    text += QStringLiteral("PhaseScriptExecution Run\\ Script /tmp/Script-1.sh (in target 'Quarry' "
                           "from project 'Quarry')\n    cd /Users/dev\n"
                           "/tmp/Script-1.sh: line 3: swiftlint: command not found\n"
                           "Command PhaseScriptExecution failed with a nonzero exit code\n");
    for (auto _ : state) {
        const std::optional<BuildFailure> found = BuildFailureScanner::first(text);
        if (!found || found->kind != BuildFailure::Kind::buildStep)
            state.SkipWithError("the step's failure was not found");
        benchmark::DoNotOptimize(found);
    }
    reportThroughput(state, log);
}
BENCHMARK(firstFailureAtTheEnd)->Unit(benchmark::kMillisecond);

// Lines that pass the quick filter and reach the regular expressions.
void parseDiagnosticLinesOnly(benchmark::State &state)
{
    const QStringList lines{
            QStringLiteral("/Users/dev/App/View.swift:42:17: error: cannot find 'x' in scope"),
            QStringLiteral("/Users/dev/App/Model.swift:7: warning: variable 'y' was never used"),
            QStringLiteral("ld: warning: ignoring duplicate libraries: '-lc++'"),
            QStringLiteral("    error: no such module 'Charts'"),
    };
    for (auto _ : state) {
        for (const QString &line : lines)
            benchmark::DoNotOptimize(BuildDiagnostic::parse(line));
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(lines.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(parseDiagnosticLinesOnly);

} // namespace

BENCHMARK_MAIN();
