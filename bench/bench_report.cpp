// The handover report of the largest project a keypad holds: building it, and writing it as
// PDF (under a second), HTML and CSV.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include "model/Largest.h"
#include "report/HandoverReport.h"

namespace {

// Built on the first call only (a function-local static), so the write benchmarks below time the
// writing of the report and never its building.
const qz::SiteReport& LargestReport() {
    static const qz::SiteReport site =
        qz::BuildSiteReport({{qz::MakeLargestConfiguration(), QString()}}, qz::ReportOptions{});
    return site;
}

// The configuration is made once, outside the timed loop, so each iteration times BuildSiteReport
// alone; DoNotOptimize keeps the unused result from being dropped.
void BM_BuildLargest(benchmark::State& state) {
    const qz::Configuration config = qz::MakeLargestConfiguration();
    for (auto _ : state) {
        benchmark::DoNotOptimize(qz::BuildSiteReport({{config, QString()}}, qz::ReportOptions{}));
    }
}
BENCHMARK(BM_BuildLargest)->Unit(benchmark::kMillisecond);

// The three captures differ only in the file name, so its extension is what selects PDF, HTML or
// CSV; every iteration writes over the same path in a temporary folder that is removed when the
// function returns.
void BM_WriteLargest(benchmark::State& state, const char* name) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QString::fromLatin1(name));
    for (auto _ : state) {
        QString error;
        if (!qz::WriteReportFile(LargestReport(), path, qz::ReportPage::A4, &error)) {
            // A failed write marks the run as errored with the writer's own message instead of
            // reporting a time.
            state.SkipWithError(error.toStdString().c_str());
        }
    }
}
BENCHMARK_CAPTURE(BM_WriteLargest, pdf, "largest.pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteLargest, html, "largest.html")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WriteLargest, csv, "largest.csv")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication is constructed, because the platform plugin is chosen then;
    // offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
