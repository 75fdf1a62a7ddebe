#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

class GeneratorCellView;
class GeneratorChannelColumn;
class GeneratorChannelNumbers;
class WaveImage;
struct SignalListSelection;

// The controls the four generator pages share: the window moves this panel onto the tab of the
// generator page shown and loads it from that page's state. Cell pages show the cell view with
// the edit buttons; large pages show the pattern in the analyzer-style view. Handlers are named
// after the control and the event; each calls the state's operation and shows the result.
class GeneratorPanel final : public QWidget {
    Q_OBJECT
public:
    explicit GeneratorPanel(AnalyzerState& state, QWidget* parent = nullptr);

    // The page setup: every control loaded from the page's state, the page drawn.
    void setUpPage(int page);
    // Draws the page shown and reloads the fields a change may have touched.
    void redrawPage();
    // RUN, STOP and the three lists enabled from the state.
    void loadControlStates();
    int page() const { return m_page; }

    QPushButton* btnGenRun() const { return m_btnGenRun; }
    QPushButton* btnGenStop() const { return m_btnGenStop; }
    QPushButton* btnGenSetH() const { return m_btnGenSetH; }
    QPushButton* btnGenSetL() const { return m_btnGenSetL; }
    QPushButton* btnClock() const { return m_btnClock; }
    QPushButton* btnGenClearSlct() const { return m_btnGenClearSlct; }
    QPushButton* btnAllClear() const { return m_btnAllClear; }
    QComboBox* cmbGenInterval() const { return m_cmbGenInterval; }
    QComboBox* cmbGenTimes() const { return m_cmbGenTimes; }
    QComboBox* cmbGenDataCnt() const { return m_cmbGenDataCnt; }
    QComboBox* cmbGenZoom() const { return m_cmbGenZoom; }
    QLineEdit* edtGenTime() const { return m_edtGenTime; }
    QLineEdit* edtGenSelectTime() const { return m_edtGenSelectTime; }
    QLineEdit* edtGenStartTime() const { return m_edtGenStartTime; }
    QLineEdit* edtGenEndTime() const { return m_edtGenEndTime; }
    GeneratorCellView* imgWave() const { return m_imgWave; }
    WaveImage* imgWave2() const { return m_imgWave2; }
    QScrollBar* scrhCells() const { return m_scrhCells; }
    // The signal name column beside the view: a press and a drag select rows of names.
    QWidget* sgrSignal() const;
    // The channel numbers beside the names: a press selects or deselects a channel.
    QWidget* sgrTrigger() const;
    // The name rows selected on a generator page (the Edit menu's rows).
    SignalListSelection& signalSelection(int page);
    // The names changed (cut or pasted): the column shows them again.
    void namesChanged();

    // ---- handlers
    void btnGenRunClick();
    void btnGenStopClick();
    void btnGenSetHClick();
    void btnGenSetLClick();
    void btnClockClick();
    void btnGenClearSlctClick();
    void btnAllClearClick();
    void cmbGenIntervalChange(int index);
    void cmbGenTimesChange(int index);
    void cmbGenDataCntChange(int index);
    void cmbGenZoomChange(int index);
    void edtGenStartTimeExit();
    void edtGenEndTimeExit();
    void imgWaveMouseDown(int x, int y, Qt::MouseButton button);
    void imgWaveMouseMove(int x, int y, Qt::MouseButtons buttons);
    void imgWaveMouseUp(int x, int y, Qt::MouseButton button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeControls();
    void loadScrollBars();
    void loadRangeFields();
    void afterPageEdit();
    void viewScrolled();

    AnalyzerState& m_state;
    int m_page = 4;
    bool m_cellPage = true;
    bool m_rangePage = false;

    QPushButton* m_btnGenRun;
    QPushButton* m_btnGenStop;
    QLabel* m_lblInterval;
    QComboBox* m_cmbGenInterval;
    QLabel* m_lblHasseiJikan;
    QLineEdit* m_edtGenTime;
    QLabel* m_lblTimes;
    QComboBox* m_cmbGenTimes;
    QPushButton* m_btnGenSetH;
    QPushButton* m_btnGenSetL;
    QPushButton* m_btnClock;
    QPushButton* m_btnGenClearSlct;
    QPushButton* m_btnAllClear;
    QLabel* m_lblSelectTime;
    QLineEdit* m_edtGenSelectTime;
    QLabel* m_lblZoom;
    QComboBox* m_cmbGenZoom;
    QLabel* m_lblDataSuu;
    QComboBox* m_cmbGenDataCnt;
    QLabel* m_lblGenHasseiHani;
    QLineEdit* m_edtGenStartTime;
    QLabel* m_lblStartTimeUnit;
    QLineEdit* m_edtGenEndTime;
    QLabel* m_lblEndTimeUnit;
    GeneratorChannelColumn* m_channels;
    GeneratorChannelNumbers* m_numbers;
    GeneratorCellView* m_imgWave;
    WaveImage* m_imgWave2;
    QScrollBar* m_scrhCells; // the cell box's bars
    QScrollBar* m_scrvCells;
    QScrollBar* m_scrhWave;  // the analyzer-style view's bar
};

} // namespace seiran::app
