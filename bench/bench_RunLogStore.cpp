// Ingesting a build's output into the run log store: a generated xcodebuild-style log of 19 MB,
// handed over in 64 KiB pieces as the process runner delivers them, with the text, the line
// count and the diagnostics kept up to date. For scale, `grep -c error` reads the same file.
//
//   cmake --preset dev && cmake --build --preset dev --target bench_RunLogStore
//   build/dev/bench/bench_RunLogStore
#include "Platform/AppPaths.h"
#include "Services/RunLogStore.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr qint64 logSize = 19 * 1000 * 1000;
constexpr qsizetype pieceSize = 64 * 1024;

// Compile steps with their long command lines, the odd warning, error and signing note (with its
// typographic quotes), as a large Swift project prints them.
QByteArray generateLog()
{
    QString out;
    out.reserve(logSize + 4096);
    QRandomGenerator random(42);
    for (int file = 1; out.size() < logSize; ++file) {
        const QString path
                = QStringLiteral("/Users/dev/Projects/SampleApp/Sources/Feature%1/View%2.swift")
                          .arg(file % 97)
                          .arg(file);
        out += QStringLiteral("CompileSwift normal arm64 %1 (in target 'SampleApp' from project "
                              "'SampleApp')\n")
                       .arg(path);
        out += QStringLiteral("    cd /Users/dev/Projects/SampleApp\n");
        out += QStringLiteral("    "
                              "/Applications/Xcode.app/Contents/Developer/Toolchains/"
                              "XcodeDefault.xctoolchain/usr/bin/"
                              "swift-frontend -frontend -c -primary-file %1 -emit-module-path "
                              "/Users/dev/Library/Developer/"
                              "Xcode/DerivedData/SampleApp/Build/Intermediates.noindex/"
                              "SampleApp.build/Debug-iphonesimulator/"
                              "SampleApp.build/Objects-normal/arm64/View.swiftmodule -target "
                              "arm64-apple-ios17.0-simulator "
                              "-sdk "
                              "/Applications/Xcode.app/Contents/Developer/Platforms/"
                              "iPhoneSimulator.platform/Developer/"
                              "SDKs/iPhoneSimulator17.4.sdk -Onone -module-name SampleApp\n\n")
                       .arg(path);
        const quint32 roll = random.bounded(1000);
        if (roll < 30) {
            out += QStringLiteral("%1:%2:%3: warning: variable 'value%4' was never mutated; "
                                  "consider changing to 'let' constant\n")
                           .arg(path)
                           .arg(random.bounded(400))
                           .arg(random.bounded(80))
                           .arg(roll);
        } else if (roll < 35) {
            out += QStringLiteral("%1:%2:%3: error: cannot find 'helper%4' in scope\n")
                           .arg(path)
                           .arg(random.bounded(400))
                           .arg(random.bounded(80))
                           .arg(roll);
        } else if (roll < 45) {
            out += QString::fromUtf8(
                    "note: Using codesigning identity override: \xE2\x80\x98-\xE2\x80\x99\n");
        }
    }
    return out.toUtf8();
}

struct Fixture
{
    QTemporaryDir folder;
    QString logPath;
    QByteArray bytes;
    QList<QString> pieces;

    Fixture()
        : logPath(folder.filePath(QStringLiteral("build.log")))
        , bytes(generateLog())
    {
        QFile file(logPath);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        // Decoded up front as the process runner does, with one stateful decoder per stream.
        QStringDecoder decoder(QStringDecoder::Utf8);
        for (qsizetype at = 0; at < bytes.size(); at += pieceSize)
            pieces.append(decoder.decode(
                    QByteArrayView(bytes).sliced(at, std::min(pieceSize, bytes.size() - at))));
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_RunLogStoreIngest(benchmark::State &state)
{
    Fixture &data = fixture();
    QTemporaryDir applicationFolder;
    qint64 lines = 0;
    qsizetype diagnostics = 0;
    for (auto _ : state) {
        RunLogStore store{AppPaths(applicationFolder.path())};
        // As a build's output reaches it: looked at for lines that read as stage headers.
        for (const QString &piece : std::as_const(data.pieces))
            store.appendOutput(piece);
        lines = store.lineCount();
        diagnostics = store.diagnostics().size();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * data.bytes.size());
    state.counters["MB/s"]
            = benchmark::Counter(double(data.bytes.size()) / 1e6 * double(state.iterations()),
                                 benchmark::Counter::kIsRate);
    state.counters["lines"] = double(lines);
    state.counters["diagnostics"] = double(diagnostics);
}
BENCHMARK(BM_RunLogStoreIngest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GrepCountError(benchmark::State &state)
{
    Fixture &data = fixture();
    QString count;
    for (auto _ : state) {
        QProcess grep;
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-c"), QStringLiteral("error"), data.logPath});
        grep.waitForFinished(-1);
        count = QString::fromUtf8(grep.readAllStandardOutput()).trimmed();
    }
    state.SetBytesProcessed(state.iterations() * data.bytes.size());
    state.counters["MB/s"]
            = benchmark::Counter(double(data.bytes.size()) / 1e6 * double(state.iterations()),
                                 benchmark::Counter::kIsRate);
    state.counters["matches"] = count.toDouble();
}
BENCHMARK(BM_GrepCountError)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
