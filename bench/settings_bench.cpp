// Building a settings page of the sample definitions, from the page's activation (instances
// collected, every option's state determined and written, edit boxes bound) to its controls
// created and laid out, for the pages with the most options; the 4L60E "Converter Clutch" page
// (17 options) is the largest.
#include "base/inifile.h"
#include "base/notifier.h"
#include "document/gdxdoc.h"
#include "settings/dynamicpropertysheet.h"
#include "settings/settingspage.h"
#include "settings/settingssheets.h"
#include "shell/documentundo.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Times one settings page: device and firmware choose the product directory the definition is read
// from, and section must equal the page's header, brackets included. A setup step that fails marks
// the benchmark as skipped with an error instead of timing an incomplete sheet.
void BM_ActivateSettingsPage(benchmark::State& state, int device, int firmware,
                             const char* definition, const char* section) {
    SilentNotifier notifier;
    IniFile settings;
    CGDXDoc doc(notifier, settings, TORQUILL_APP_DIR);
    // Both numbers must be in place before UpdateProductDirectory, because the definition path
    // below is built from its result.
    doc.identification().DeviceType = static_cast<std::uint16_t>(device);
    doc.identification().FirmwareVersion = static_cast<std::uint16_t>(firmware);
    doc.UpdateProductDirectory();
    if (!doc.LoadDefinitionText(doc.productDirectory() + "/" + definition) ||
        !doc.ReadApplicationID() || !doc.ParseDeclarations(1)) {
        state.SkipWithError("the definition did not load");
        return;
    }
    DocumentUndo undo(doc);
    SettingsUndoSink sink(undo);
    CDynamicPropertySheet sheet(SheetMode::SystemSettings,
                                {&doc, &undo, &notifier, {&sink, nullptr, nullptr}});
    sheet.BuildPages(&doc);
    sheet.show();
    // Stays -1 when no header matches; if several do, the last one wins.
    int index = -1;
    for (int i = 0; i < sheet.pageCount(); ++i)
        if (sheet.page(i)->sectionHeader() == section)
            index = i;
    if (index < 0) {
        state.SkipWithError("no such page");
        return;
    }
    // The first activation runs untimed, so each pass measures showing again a page that has
    // already been built.
    sheet.SetActivePage(index);
    std::size_t controls = 0;
    for (auto _ : state) {
        sheet.SetActivePage(index); // shown again: built anew
        // No event loop runs here, so widgets released with deleteLater would pile up from pass to
        // pass; their destruction counts in the measured time.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        controls = static_cast<std::size_t>(sheet.page(index)->controlWidgets().size());
    }
    // The count from the last pass, not a sum or an average.
    state.counters["controls"] = static_cast<double>(controls);
}
BENCHMARK_CAPTURE(BM_ActivateSettingsPage, 4L60E_ConverterClutch, 4, 5, "4L60E.def",
                  "[ConverterClutch]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActivateSettingsPage, 4L60E_VehicleSetup, 4, 5, "4L60E.def", "[VehicleSetup]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActivateSettingsPage, 6SpeedRWD_AdaptiveLearning, 6, 3, "6SpeedRWD.def",
                  "[AdaptiveLearning]")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ActivateSettingsPage, 6SpeedRWD_ShiftOptions, 6, 3, "6SpeedRWD.def",
                  "[ShiftOptions]")
    ->Unit(benchmark::kMillisecond);

} // namespace
