#pragma once

#include "sigrok/SigrokDecoders.h"

#include <QObject>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

class QAction;
class QLineEdit;
class QProgressDialog;
class QPushButton;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace seiran::app {

class AddDecoderDialog;
class MainWindow;

// Decoded traffic in the window: the "デコード" menu (add a sigrok decoder to the analyzer page
// shown, the decoded listing, CSV export), the decode itself in a worker thread with a progress
// bar and Cancel, and the links between the listing and the waveform: a click on a listing line
// shows the analyzer page with the unit in the middle and cursors A and B on its ends, a click on
// an annotation box selects its line. The listing's find field searches the decoded texts.
class DecodedTraffic final : public QObject {
    Q_OBJECT
public:
    explicit DecodedTraffic(MainWindow& window);
    ~DecodedTraffic() override;

    QAction* addDecoderAction() const { return m_addDecoder; }
    QAction* listingAction() const { return m_showListing; }
    QAction* csvAction() const { return m_exportCsv; }
    AddDecoderDialog& addDecoderDialog() const { return *m_dialog; }
    QWidget* listingWindow() const { return m_listingWindow; }
    QTreeWidget* listing() const { return m_listing; }
    QLineEdit* findEdit() const { return m_findEdit; }
    QPushButton* findButton() const { return m_findButton; }
    QProgressDialog* progressDialog() const { return m_progress; }

    // "sigrok デコーダを追加...": the dialog for the analyzer page shown; its stack is decoded.
    void addDecoderClick();
    // Decodes an analyzer page with the stacks in a worker thread; the progress dialog shows until
    // it ends. False when a decode is running already.
    bool startDecode(int page, std::vector<sigrok::Stack> stacks);
    bool decoding() const { return m_thread != nullptr; }
    // The page whose annotations the listing shows (−1: none).
    int listedPage() const { return m_listedPage; }
    // Lists the annotations of the page (after the protocol page's analysis decoded it).
    void listPage(int page);
    // Writes the listed page's annotations as CSV; false with the reason in the message log.
    bool exportCsv(const QString& fileName);
    // FIND over the decoded texts: the next line after the selected one whose text contains the
    // text of the find field (case ignored), selected and shown on the waveform.
    bool findNext();

signals:
    // A decode ended: ok, or failed or cancelled (nothing of it is shown).
    void decodeFinished(bool ok);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decodeEnded();
    void fillListing();
    void lineChosen(QTreeWidgetItem* item);
    void showUnit(int row, std::size_t unit);

    MainWindow& m_window;
    AddDecoderDialog* m_dialog;
    QAction* m_addDecoder;
    QAction* m_showListing;
    QAction* m_exportCsv;
    QWidget* m_listingWindow;
    QTreeWidget* m_listing;
    QLineEdit* m_findEdit;
    QPushButton* m_findButton;
    QProgressDialog* m_progress;

    // The running decode.
    QThread* m_thread = nullptr;
    int m_decodePage = -1;
    std::vector<sigrok::Stack> m_stacks;
    std::atomic<std::int64_t> m_done{0};
    std::atomic<std::int64_t> m_total{0};
    std::atomic<bool> m_cancel{false};
    sigrok::DecodeOutcome m_outcome;

    int m_listedPage = -1;
    bool m_selecting = false; // the listing is being selected from the waveform
};

} // namespace seiran::app
