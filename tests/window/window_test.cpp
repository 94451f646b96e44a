// The window driven as the user drives it: start-up on small installations
// written into a scratch folder, choices in the drop-down list, Start, the
// error box and the close prompt. Dialogs and the web-address opener are
// answered by the test; the real Qt boxes are checked on their own.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/firstrun.h"
#include "app/outputroot.h"
#include "support/test_support.h"
#include "support/window_support.h"
#include "tform1.h"
#include "windowdialogs.h"
#include "writers/defwriter.h"
#include "writers/lodwriter.h"

namespace tt = tovrel::testing;
using tovrel::CloseAnswer;
using tovrel::window::TForm1;
using tovrel::window::WindowDialogs;

Q_DECLARE_METATYPE(CloseAnswer)

namespace {

const QStringList kChooseListOnly = {"ChooseList"};
const QStringList kReadyEntries = {"ChooseList", "Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod", "a.sll"};
constexpr const char* kConfigError = "Tovrel - config error!";
const std::string kClosePromptText = std::string("Tovrel v0.1.1.00, ") + TOVREL_AUTHOR_CREDIT + "\rWish to visit " +
                                     TOVREL_WEB_ADDRESS + " and get info or updates? ";

QString Q(const std::string& bytes) { return QString::fromStdString(bytes); }

// What the window asked of its dialogs, and the answer the close prompt gives.
struct DialogLog {
    std::vector<std::pair<std::string, std::string>> errorBoxes;  // title, text
    std::vector<std::string> errorDetails;                        // the details of each box
    std::vector<std::string> closePrompts;
    std::vector<std::string> opened;
    CloseAnswer answer = CloseAnswer::No;
    bool throwFromErrorBox = false;
    bool throwFromClosePrompt = false;
};

WindowDialogs Recording(DialogLog& log) {
    WindowDialogs d;
    d.errorBox = [&log](QWidget*, const std::string& title, const std::string& text, const std::string& details) {
        log.errorBoxes.emplace_back(title, text);
        log.errorDetails.push_back(details);
        if (log.throwFromErrorBox) throw std::runtime_error("error box failed");
    };
    d.closePrompt = [&log](QWidget*, const std::string& text) {
        log.closePrompts.push_back(text);
        if (log.throwFromClosePrompt) throw std::runtime_error("close prompt failed");
        return log.answer;
    };
    d.openWebAddress = [&log](const std::string& address) { log.opened.push_back(address); };
    return d;
}

using tt::OneFrameSprite;
using tt::Setup;
using tt::WriteInstallation;

// One installation with the window opened on it.
struct Fixture {
    explicit Fixture(Setup setup = Setup::Ready, const std::string& objectsList = "1\r\nobject.def 0 0 0 0 5 0\r\n",
                     bool withSpriteArchive = false)
        : current((WriteInstallation(dir, setup, objectsList), dir.Path())) {
        if (withSpriteArchive) tovrel::writers::WriteLod(dir / "game/data/sprites.lod", {{"one.def", OneFrameSprite()}});
        form.emplace(dir / "tovrel", Recording(log));
        form->show();
    }

    QStringList Entries() {
        QStringList entries;
        for (int i = 0; i < form->CBlists()->count(); ++i) entries << form->CBlists()->itemText(i);
        return entries;
    }

    // What the list does when the user picks entry index (from its popup or
    // with the keys), also the entry already shown.
    void Choose(int index) {
        form->CBlists()->setCurrentIndex(index);
        emit form->CBlists()->activated(index);
    }

    void Start() { QTest::mouseClick(form->Bstart(), Qt::LeftButton); }

    // The tooltip's text as shown, after checking that both controls have it.
    QString Tooltip() {
        const QString list = QTextDocumentFragment::fromHtml(form->CBlists()->toolTip()).toPlainText();
        const QString start = QTextDocumentFragment::fromHtml(form->Bstart()->toolTip()).toPlainText();
        if (list != start) return QStringLiteral("the controls differ: ") + list + QStringLiteral(" | ") + start;
        return list;
    }

    tt::TempDir dir;
    tt::ScopedCurrentDir current;
    DialogLog log;
    std::optional<TForm1> form;
};

// Runs action once the next modal box is up (inside its own event loop).
void WhenModalBoxShows(std::function<void(QMessageBox&)> action) {
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box) action(*box);
    });
}

// Receives the addresses QDesktopServices would open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Answers Qt's real folder dialogs as a user does, one answer per dialog in
// the order they come: the dialog goes into a folder and "Choose" is
// pressed; none is Cancel (or Escape). Dialogs beyond the answers
// are cancelled, so that a test never waits for ever. What each dialog
// showed is kept.
class FolderDialogAnswerer : public QObject {
public:
    struct Answer {
        std::optional<QString> folder;
        bool escape = false;  // Cancel with the Escape key instead of the button
    };
    struct Seen {
        QString title;
        bool foldersOnly = false;
        QString openedOn;
    };

    explicit FolderDialogAnswerer(std::vector<Answer> answers) : answers_(std::move(answers)) {
        connect(&timer_, &QTimer::timeout, this, [this] { AnswerShownDialog(); });
        timer_.start(10);
    }

    std::vector<Seen> seen;

private:
    void AnswerShownDialog() {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || dialog->property("answered").toBool()) return;
        dialog->setProperty("answered", true);
        seen.push_back({dialog->windowTitle(),
                        dialog->fileMode() == QFileDialog::Directory && dialog->testOption(QFileDialog::ShowDirsOnly),
                        QDir(dialog->directory()).absolutePath()});
        const Answer answer = seen.size() <= answers_.size() ? answers_[seen.size() - 1] : Answer{};
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        if (answer.folder && name && buttons) {
            // Into the folder, as a double click on it goes there, with
            // nothing in the name field: "Choose" takes the folder shown.
            dialog->setDirectory(*answer.folder);
            name->clear();
            QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
        } else if (answer.escape) {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (buttons) {
            QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        } else {
            dialog->reject();
        }
    }

    std::vector<Answer> answers_;
    QTimer timer_;
};

// The recording dialogs with Qt's real folder dialog.
WindowDialogs RecordingWithRealFolderDialog(DialogLog& log) {
    WindowDialogs dialogs = Recording(log);
    dialogs.chooseFolder = tovrel::window::DefaultWindowDialogs().chooseFolder;
    return dialogs;
}

// A window's state as the user sees it.
struct Shown {
    QString caption;
    QStringList entries;
    QString tooltip;
    bool operator==(const Shown&) const = default;
};

Shown ShownBy(TForm1& form) {
    QStringList entries;
    for (int i = 0; i < form.CBlists()->count(); ++i) entries << form.CBlists()->itemText(i);
    const QString list = QTextDocumentFragment::fromHtml(form.CBlists()->toolTip()).toPlainText();
    const QString start = QTextDocumentFragment::fromHtml(form.Bstart()->toolTip()).toPlainText();
    return {form.windowTitle(), entries, list == start ? list : QStringLiteral("the controls differ")};
}

}  // namespace

Q_DECLARE_METATYPE(Setup)

class WindowTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // A closed test window must not end the application.
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void design() {
        Fixture f;
        TForm1& form = *f.form;
        QCOMPARE(form.windowTitle(), QString("Tovrel"));
        QCOMPARE(form.pos(), QPoint(245, 77));
        QCOMPARE(form.size(), QSize(236, 22));
        QComboBox* list = form.CBlists();
        QPushButton* start = form.Bstart();
        QCOMPARE(list->objectName(), QString("CBlists"));
        QCOMPARE(list->geometry(), QRect(0, 0, 161, 21));
        QVERIFY(!list->isEditable());
        QCOMPARE(list->currentIndex(), 0);
        QCOMPARE(list->currentText(), QString("ChooseList"));
        QCOMPARE(start->objectName(), QString("Bstart"));
        QCOMPARE(start->geometry(), QRect(160, 0, 75, 22));
        QCOMPARE(start->text(), QString("Start"));
        QVERIFY(list->isEnabled() && start->isEnabled());

        // Tab order: the list, then the button.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        list->setFocus();
        QCOMPARE(QApplication::focusWidget(), list);
        QTest::keyClick(list, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), start);
    }

    void startUp_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("caption");
        QTest::newRow("ready") << Setup::Ready << kReadyEntries << "Tovrel";
        QTest::newRow("no Tovrel.ini") << Setup::NoIni << kChooseListOnly << kConfigError;
        QTest::newRow("no objects list") << Setup::NoObjectsList << kChooseListOnly << kConfigError;
    }

    void startUp() {
        QFETCH(Setup, setup);
        QFETCH(QStringList, entries);
        QFETCH(QString, caption);
        Fixture f(setup);
        QCOMPARE(f.Entries(), entries);
        QCOMPARE(f.form->CBlists()->currentIndex(), 0);
        QCOMPARE(Q(f.form->Caption()), caption);
        QCOMPARE(f.form->windowTitle(), caption);
        QVERIFY(f.log.errorBoxes.empty());
        QVERIFY(f.form->CBlists()->isEnabled() && f.form->Bstart()->isEnabled());
    }

    // Start before any choice does nothing, whatever the state.
    void startBeforeAnyChoice_data() {
        QTest::addColumn<Setup>("setup");
        QTest::newRow("ready") << Setup::Ready;
        QTest::newRow("config error") << Setup::NoIni;
    }

    void startBeforeAnyChoice() {
        QFETCH(Setup, setup);
        Fixture f(setup);
        const std::string caption = f.form->Caption();
        const auto files = tt::ListTree(f.dir.Path());
        f.Start();
        QCOMPARE(Q(f.form->Caption()), Q(caption));
        QCOMPARE(tt::ListTree(f.dir.Path()), files);
        QVERIFY(f.log.errorBoxes.empty());
    }

    // Choosing any entry, also the one shown, records it and resets the caption.
    void choosingResetsCaption_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<int>("runFirst");  // entry whose job sets a caption first, or -1
        QTest::addColumn<int>("choice");
        QTest::newRow("ChooseList after config error") << Setup::NoIni << -1 << 0;
        QTest::newRow("same entry after its result") << Setup::Ready << 2 << 2;
        QTest::newRow("other entry after a result") << Setup::Ready << 3 << 1;
        QTest::newRow("ChooseList after a result") << Setup::Ready << 2 << 0;
    }

    void choosingResetsCaption() {
        QFETCH(Setup, setup);
        QFETCH(int, runFirst);
        QFETCH(int, choice);
        Fixture f(setup);
        if (runFirst >= 0) {
            f.Choose(runFirst);
            f.Start();
            QVERIFY(f.form->Caption() != "Tovrel");
        }
        f.Choose(choice);
        QCOMPARE(Q(f.form->Caption()), QString("Tovrel"));
        QCOMPARE(f.form->windowTitle(), QString("Tovrel"));
        QCOMPARE(int(f.form->Logic().State().SelectedItem), choice);
    }

    void choosingWithTheKeyboard() {
        Fixture f;
        QSignalSpy activated(f.form->CBlists(), &QComboBox::activated);
        QTest::keyClick(f.form->CBlists(), Qt::Key_Down);
        QCOMPARE(activated.count(), 1);
        QCOMPARE(int(f.form->Logic().State().SelectedItem), 1);
        QCOMPARE(f.form->CBlists()->currentText(), QString("Mapobjects"));
    }

    // Start runs the chosen job inside the click; its caption shows the result.
    void startRunsTheJob_data() {
        QTest::addColumn<bool>("spriteArchive");
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("written");  // a file the job writes, or empty
        QTest::newRow("whole sprite archive, no archive") << false << 2 << "Tovrel LOD error" << "";
        QTest::newRow("whole bitmap archive, no archive") << false << 3 << "Tovrel - LOD error" << "";
        QTest::newRow("whole sprite archive") << true << 2 << "Tovrel - done !" << "sprites/one/one.bmp";
        QTest::newRow("sprite list") << true << 4 << "Tovrel - done !" << "a/one/one.bmp";
    }

    void startRunsTheJob() {
        QFETCH(bool, spriteArchive);
        QFETCH(int, entry);
        QFETCH(QString, caption);
        QFETCH(QString, written);
        Fixture f(Setup::Ready, "0\r\n", spriteArchive);
        f.Choose(entry);
        f.Start();
        QCOMPARE(Q(f.form->Caption()), caption);
        QCOMPARE(f.form->windowTitle(), caption);
        QVERIFY(f.log.errorBoxes.empty());
        if (!written.isEmpty()) QVERIFY2(tt::PathExists(f.dir / written.toStdString()), qPrintable(written));
    }

    // The installed window (its program file in a folder named bin, as the
    // desktop's menu starts it) takes the current folder as its program
    // folder, as main() chooses it: the lists below it are offered, and Start
    // writes there, nothing beside the program.
    void installedWritesBelowTheCurrentFolder() {
        tt::TempDir dir;
        tt::ScopedCurrentDir current((WriteInstallation(dir, Setup::Ready, "0\r\n"), dir.Path()));
        tovrel::writers::WriteLod(dir / "game/data/sprites.lod", {{"one.def", OneFrameSprite()}});
        std::filesystem::create_directories(dir / "usr/bin");
        DialogLog log;
        TForm1 form(tovrel::DefaultOutputRoot(dir / "usr/bin/tovrel").ProgramFileName, Recording(log));
        form.show();
        QCOMPARE(form.CBlists()->count(), kReadyEntries.size());
        QCOMPARE(form.CBlists()->itemText(4), QString("a.sll"));
        form.CBlists()->setCurrentIndex(4);
        emit form.CBlists()->activated(4);
        QTest::mouseClick(form.Bstart(), Qt::LeftButton);
        QCOMPARE(Q(form.Caption()), QString("Tovrel - done !"));
        QVERIFY(tt::PathExists(dir / "a/one/one.bmp"));
        QCOMPARE(tt::ListTree(dir / "usr"), std::vector<std::string>{});
    }

    // A map objects run that fails shows its exception in the error box; the
    // window stays as it was and the next Start works the same way. The
    // message ends in ")", which sorts before ".": no full stop is added.
    void mapObjectsErrorBox() {
        Fixture f(Setup::Ready, "1\r\nabsent.def 0 0 0 0 5 0\r\n", true);
        f.Choose(1);
        for (int run = 1; run <= 2; ++run) {
            f.Start();
            QCOMPARE(f.log.errorBoxes.size(), size_t(run));
            QCOMPARE(Q(f.log.errorBoxes.back().first), QString("Tovrel"));
            QCOMPARE(Q(f.log.errorBoxes.back().second), QString("List index out of bounds (65535)"));
            QCOMPARE(Q(f.form->Caption()), QString("Tovrel"));
            QVERIFY(f.form->isVisible());
        }
    }

    // The explanation of the start-up's configuration error is the tooltip
    // of both controls; Start with nothing chosen and choosing keep it.
    void startUpExplains_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("tooltip");  // a part of it; empty: no tooltip
        QTest::newRow("ready") << Setup::Ready << "Tovrel" << "";
        QTest::newRow("no Tovrel.ini") << Setup::NoIni << kConfigError
                                       << "start Tovrel from the folder that holds it, or write one there with "
                                          "tovrel-cli --init GAMEFOLDER";
        QTest::newRow("no objects list") << Setup::NoObjectsList << kConfigError
                                         << "does not exist: make it (it may hold just the line 0)";
    }

    void startUpExplains() {
        QFETCH(Setup, setup);
        QFETCH(QString, caption);
        QFETCH(QString, tooltip);
        Fixture f(setup);
        QCOMPARE(f.form->windowTitle(), caption);
        const QString shown = f.Tooltip();
        if (tooltip.isEmpty())
            QCOMPARE(shown, QString());
        else
            QVERIFY2(shown.contains(tooltip), qPrintable(shown));
        f.Start();
        QCOMPARE(f.Tooltip(), shown);
        f.Choose(0);
        QCOMPARE(f.form->windowTitle(), QString("Tovrel"));
        QCOMPARE(f.Tooltip(), shown);
    }

    // The tooltip tells about the last run: a failed job's explanation stays
    // when another entry is chosen, and the next Start that runs a job
    // replaces it (a run without problems leaves none).
    void tooltipTellsAboutTheLastRun() {
        Fixture f(Setup::Ready, "0\r\n");
        f.Choose(2);
        f.Start();
        QCOMPARE(f.form->windowTitle(), QString("Tovrel LOD error"));
        const QString failed = f.Tooltip();
        QVERIFY2(failed.contains("(key \"h3path\" in Tovrel.ini) does not exist"), qPrintable(failed));
        f.Choose(4);
        QCOMPARE(f.form->windowTitle(), QString("Tovrel"));
        QCOMPARE(f.Tooltip(), failed);
        tovrel::writers::WriteLod(f.dir / "game/data/sprites.lod", {{"one.def", OneFrameSprite()}});
        f.Start();
        QCOMPARE(f.form->windowTitle(), QString("Tovrel - done !"));
        QCOMPARE(f.Tooltip(), QString());
        QVERIFY(f.log.errorBoxes.empty());
    }

    // The error box of a failing map objects run carries what the job
    // reported as its details, only that run's; the tooltip shows it too.
    void mapObjectsErrorBoxDetails() {
        Fixture f(Setup::Ready, "1\r\nabsent.def 0 0 0 0 5 0\r\n", true);
        f.Choose(1);
        f.Start();
        f.Start();
        QCOMPARE(f.log.errorDetails.size(), size_t(2));
        const QString details = Q(f.log.errorDetails.back());
        QCOMPARE(Q(f.log.errorDetails.front()), details);
        QVERIFY2(details.contains("sprite \"absent.def\" is not in"), qPrintable(details));
        QVERIFY2(!details.contains('\n'), qPrintable(details));
        QCOMPARE(f.Tooltip(), details);
        QCOMPARE(Q(f.log.errorBoxes.back().second), QString("List index out of bounds (65535)"));
    }

    void closePrompt_data() {
        QTest::addColumn<CloseAnswer>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("opened");
        QTest::newRow("Yes") << CloseAnswer::Yes << true << 1;
        QTest::newRow("No") << CloseAnswer::No << true << 0;
        QTest::newRow("Cancel") << CloseAnswer::Cancel << false << 0;
    }

    void closePrompt() {
        QFETCH(CloseAnswer, answer);
        QFETCH(bool, closes);
        QFETCH(int, opened);
        Fixture f;
        f.log.answer = answer;
        QCOMPARE(f.form->close(), closes);
        QCOMPARE(f.form->isVisible(), !closes);
        QCOMPARE(f.log.closePrompts.size(), size_t(1));
        QCOMPARE(Q(f.log.closePrompts.front()), Q(kClosePromptText));
        QCOMPARE(int(f.log.opened.size()), opened);
        if (opened) QCOMPARE(Q(f.log.opened.front()), QString(TOVREL_WEB_ADDRESS));
        if (!closes) {  // every attempt asks again
            f.log.answer = CloseAnswer::No;
            QVERIFY(f.form->close());
            QCOMPARE(f.log.closePrompts.size(), size_t(2));
        }
    }

    // No exception crosses Qt's event loop, even when the dialogs fail: the
    // window goes on, and a failing close prompt is shown in the error box
    // and the window does what the logic then decides.
    void failingDialogs() {
        Fixture f(Setup::Ready, "1\r\nabsent.def 0 0 0 0 5 0\r\n", true);
        f.log.throwFromErrorBox = true;
        f.Choose(1);
        f.Start();
        QVERIFY(!f.log.errorBoxes.empty());
        f.Choose(2);
        f.Start();
        QCOMPARE(Q(f.form->Caption()), QString("Tovrel - done !"));

        f.log.throwFromErrorBox = false;
        f.log.throwFromClosePrompt = true;
        const bool closed = f.form->close();
        QCOMPARE(f.form->isVisible(), !closed);
        QCOMPARE(Q(f.log.errorBoxes.back().second), QString("close prompt failed."));
    }

    // The first start without Tovrel.ini: Qt's folder dialog (folders only,
    // opened on the current folder, under its title) asks for the game
    // folder; the folder typed and chosen gets the Tovrel.ini of --init, and
    // the window starts ready on it.
    void firstRunFolderChosen() {
        tt::TempDir dir;
        tt::ScopedCurrentDir current(dir.Path());
        const std::string game = dir / "Games/My Game";
        tt::WriteGameFolder(game);
        DialogLog log;
        FolderDialogAnswerer answerer({{Q(game)}});
        TForm1 form(dir / "tovrel", RecordingWithRealFolderDialog(log));
        form.show();
        QCOMPARE(int(answerer.seen.size()), 1);
        QCOMPARE(answerer.seen[0].title, QString(tovrel::kGameFolderDialogTitle));
        QVERIFY(answerer.seen[0].foldersOnly);
        QCOMPARE(answerer.seen[0].openedOn, QDir::currentPath());
        QVERIFY(log.errorBoxes.empty());
        const std::vector<uint8_t> bytes = tt::ReadFileBytes(dir / "Tovrel.ini");
        const std::string ini(bytes.begin(), bytes.end());
        QVERIFY2(ini.find("\r\nh3path=" + game + "\r\n") != std::string::npos, ini.c_str());
        for (const char* key : {"\r\nspritelod=GameSprites.LOD\r\n", "\r\nbitmaplod=GameBitmaps.lod\r\n"})
            QVERIFY2(ini.find(key) != std::string::npos, ini.c_str());
        QCOMPARE(ShownBy(form), (Shown{"Tovrel", {"ChooseList", "Mapobjects", "WholeH3spritelod", "WholeH3bitmaplod"}, ""}));
        form.CBlists()->setCurrentIndex(2);
        emit form.CBlists()->activated(2);
        QTest::mouseClick(form.Bstart(), Qt::LeftButton);
        QCOMPARE(Q(form.Caption()), QString("Tovrel - done !"));
        QVERIFY(tt::PathExists(dir / "GameSprites/one/one.bmp"));
    }

    // Cancel (the button or Escape) gives the window of today exactly: the
    // one whose front end asks nobody.
    void firstRunCancelled_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Cancel") << false;
        QTest::newRow("Escape") << true;
    }

    void firstRunCancelled() {
        QFETCH(bool, escape);
        tt::TempDir dir;
        tt::ScopedCurrentDir current(dir.Path());
        DialogLog oldLog;
        TForm1 old(dir / "tovrel", Recording(oldLog));
        old.show();
        const Shown before = ShownBy(old);
        QCOMPARE(before.caption, QString(kConfigError));
        QCOMPARE(before.entries, kChooseListOnly);

        DialogLog log;
        FolderDialogAnswerer answerer({{std::nullopt, escape}});
        TForm1 form(dir / "tovrel", RecordingWithRealFolderDialog(log));
        form.show();
        QCOMPARE(int(answerer.seen.size()), 1);
        QCOMPARE(ShownBy(form), before);
        QVERIFY(log.errorBoxes.empty() && oldLog.errorBoxes.empty());
        QCOMPARE(tt::ListTree(dir.Path()), std::vector<std::string>{});
        QVERIFY(!tt::PathExists(dir / "lists"));
        QCOMPARE(form.Logic().Outcome(), old.Logic().Outcome());
        QTest::mouseClick(form.Bstart(), Qt::LeftButton);  // does nothing
        QCOMPARE(ShownBy(form), before);
    }

    // A folder without archives: --init's message in the error box, then the
    // dialog again; Cancel there gives the configuration error of today.
    void firstRunFolderWithoutArchives() {
        tt::TempDir dir;
        tt::ScopedCurrentDir current(dir.Path());
        std::filesystem::create_directories(dir / "Bare Game/data");
        DialogLog log;
        FolderDialogAnswerer answerer({{Q(dir / "Bare Game")}, {std::nullopt}});
        TForm1 form(dir / "tovrel", RecordingWithRealFolderDialog(log));
        form.show();
        QCOMPARE(int(answerer.seen.size()), 2);
        QCOMPARE(answerer.seen[1].title, QString(tovrel::kGameFolderDialogTitle));
        QCOMPARE(log.errorBoxes.size(), size_t(1));
        QCOMPARE(Q(log.errorBoxes[0].first), QString("Tovrel"));
        QCOMPARE(Q(log.errorBoxes[0].second),
                 Q("the data folder " + dir / "Bare Game/data/" + " holds no archive (no file ending in .lod)"));
        QCOMPARE(ShownBy(form).caption, QString(kConfigError));
        QCOMPARE(ShownBy(form).entries, kChooseListOnly);
        QVERIFY2(ShownBy(form).tooltip.contains("or write one there with tovrel-cli --init GAMEFOLDER"),
                 qPrintable(ShownBy(form).tooltip));
        QCOMPARE(tt::ListTree(dir.Path()), std::vector<std::string>{});
        QVERIFY(!tt::PathExists(dir / "lists"));
    }

    // The second chance taken: a folder without archives, then the game.
    void firstRunSecondChance() {
        tt::TempDir dir;
        tt::ScopedCurrentDir current(dir.Path());
        std::filesystem::create_directories(dir / "Bare Game/data");
        tt::WriteGameFolder(dir / "Games/My Game");
        DialogLog log;
        FolderDialogAnswerer answerer({{Q(dir / "Bare Game")}, {Q(dir / "Games/My Game")}});
        TForm1 form(dir / "tovrel", RecordingWithRealFolderDialog(log));
        form.show();
        QCOMPARE(int(answerer.seen.size()), 2);
        QCOMPARE(log.errorBoxes.size(), size_t(1));
        QCOMPARE(ShownBy(form).caption, QString("Tovrel"));
        QCOMPARE(ShownBy(form).entries.size(), 4);
    }

    // The real boxes: kind, title, buttons, and the text as plain text with
    // the lone CR shown as a line break.
    void realClosePrompt_data() {
        QTest::addColumn<int>("key");      // 0: click button instead
        QTest::addColumn<int>("button");
        QTest::addColumn<CloseAnswer>("answer");
        QTest::newRow("Yes") << 0 << int(QMessageBox::Yes) << CloseAnswer::Yes;
        QTest::newRow("No") << 0 << int(QMessageBox::No) << CloseAnswer::No;
        QTest::newRow("Cancel") << 0 << int(QMessageBox::Cancel) << CloseAnswer::Cancel;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0 << CloseAnswer::Cancel;
        QTest::newRow("Enter takes Yes") << int(Qt::Key_Return) << 0 << CloseAnswer::Yes;
    }

    void realClosePrompt() {
        QFETCH(int, key);
        QFETCH(int, button);
        QFETCH(CloseAnswer, answer);
        QWidget parent;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
        WhenModalBoxShows([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            buttons = box.standardButtons();
            format = box.textFormat();
            if (key)
                QTest::keyClick(&box, Qt::Key(key));
            else
                box.button(QMessageBox::StandardButton(button))->click();
        });
        const CloseAnswer got = tovrel::window::DefaultWindowDialogs().closePrompt(&parent, "<b>Tovrel</b>\rsecond line ");
        QCOMPARE(got, answer);
        QCOMPARE(title, QString("Information"));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(text, QString("<b>Tovrel</b>\nsecond line "));
    }

    void realErrorBox() {
        QWidget parent;
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        Qt::TextFormat format = Qt::AutoText;
        bool modal = false;
        WhenModalBoxShows([&](QMessageBox& box) {
            title = box.windowTitle();
            text = box.text();
            icon = box.icon();
            buttons = box.standardButtons();
            format = box.textFormat();
            modal = box.isModal();
            box.button(QMessageBox::Ok)->click();
        });
        tovrel::window::DefaultWindowDialogs().errorBox(&parent, "Tovrel", "Cannot open file \"<x>\". Gone.", "");
        QCOMPARE(title, QString("Tovrel"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(modal);
        QCOMPARE(text, QString("Cannot open file \"<x>\". Gone."));
    }

    // The real error box with details: its text as before, the details as
    // plain text behind "Show Details...".
    void realErrorBoxDetails() {
        QWidget parent;
        QString text, details;
        WhenModalBoxShows([&](QMessageBox& box) {
            text = box.text();
            details = box.detailedText();
            box.button(QMessageBox::Ok)->click();
        });
        tovrel::window::DefaultWindowDialogs().errorBox(&parent, "Tovrel", "List index out of bounds (65535)",
                                                        "line 2: <b>x</b>\r\nwarning: line 3");
        QCOMPARE(text, QString("List index out of bounds (65535)"));
        QCOMPARE(details, QString("line 2: <b>x</b>\nwarning: line 3"));
        QCOMPARE(tovrel::window::MakeErrorBox(&parent, "Tovrel", "text")->detailedText(), QString());
    }

    // The real opener hands web addresses to QDesktopServices and nothing else.
    void realOpener_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://tovrel.example.org/a?b=c" << true;
        QTest::newRow("http") << "http://tovrel.example.org" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("no scheme") << "tovrel.example.org" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank inside") << "https://tovrel.example.org/a b" << false;
    }

    void realOpener() {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        UrlRecorder recorder;
        const QStringList schemes = {"http", "https", "file", ""};
        for (const QString& scheme : schemes) QDesktopServices::setUrlHandler(scheme, &recorder, "open");
        tovrel::window::DefaultWindowDialogs().openWebAddress(address.toStdString());
        for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(recorder.urls.size(), opened ? 1 : 0);
        if (opened) QCOMPARE(recorder.urls.front(), QUrl(address));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
