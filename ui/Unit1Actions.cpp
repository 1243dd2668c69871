// The window's commands: one action each, with its caption, shortcut, tip
// and enabled state, used by the toolbar's control, the menu bar and the
// menu of "»" alike.
#include "ui/Unit1.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include <QActionGroup>
#include <QCheckBox>

namespace {

// Builds a tip from the text and the keys in portable form, joined by commas inside full-width
// brackets. For example, the redo command's keys give "重做（Ctrl+Shift+Z, Ctrl+Y）". With no keys the
// text comes back unchanged.
QString Tip(const QString& what, const QList<QKeySequence>& keys) {
    if (keys.isEmpty())
        return what;
    QStringList names;
    for (const QKeySequence& key : keys)
        names << key.toString(QKeySequence::PortableText);
    return what + QStringLiteral("（") + names.join(QStringLiteral(", ")) + QStringLiteral("）");
}

} // namespace

// Makes one command, shows it in the window and in the given menu, and, when a control is given,
// ties that control to it. A null tip falls back to the caption. An empty handler leaves
// triggering unconnected, so the caller wires it or a check box's state does the work. The
// returned reference stays valid as long as m_actions holds the action.
QAction& TForm1::AddCommand(QMenu& menu, const char* caption, const char* tip,
                            std::initializer_list<const char*> keys, QWidget* control,
                            std::function<void()> handler) {
    // The vector holds unique_ptrs, so the action's address does not move when the vector grows.
    // m_actionOf, the lambdas below and the returned reference rely on that.
    auto& action = *m_actions.emplace_back(std::make_unique<QAction>(QString::fromUtf8(caption)));
    QList<QKeySequence> sequences;
    for (const char* key : keys)
        sequences << QKeySequence(QString::fromLatin1(key));
    action.setShortcuts(sequences);
    // The keys work whatever has the focus in the window (see eventFilter
    // for the zoom box).
    action.setShortcutContext(Qt::WindowShortcut);
    // The tip is computed once from the keys given here. A later change of shortcut leaves it
    // stale, as the zoom and page commands below show.
    action.setToolTip(Tip(QString::fromUtf8(tip ? tip : caption), sequences));
    // Registering the action on the window lets its shortcut fire with the menus closed. The page
    // commands undo this and move their actions to ListBox1.
    addAction(&action);
    menu.addAction(&action);
    if (handler) {
        connect(&action, &QAction::triggered, this,
                [this, handler = std::move(handler)] { Command(handler); });
    }
    // The control is recorded so that ActionOf and the overflow menu can find its action.
    if (control) {
        m_actionOf[control] = &action;
        control->setToolTip(action.toolTip());
        if (auto* box = qobject_cast<QCheckBox*>(control)) {
            // The check box holds the state; the action mirrors it.
            action.setCheckable(true);
            // setChecked and toggled only fire on a real change, so the two connections stop after
            // one round instead of looping.
            action.setChecked(box->isChecked());
            connect(&action, &QAction::toggled, box, &QCheckBox::setChecked);
            connect(box, &QCheckBox::toggled, &action, &QAction::setChecked);
        } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
            // A click goes through the action, so the button, the menu and the key all run the
            // same handler.
            connect(button, &QAbstractButton::clicked, &action, &QAction::trigger);
        }
        // changed fires for any property of the action. Only the enabled state is copied, so
        // disabling the action also disables its control.
        connect(&action, &QAction::changed, control,
                [control, &action] { control->setEnabled(action.isEnabled()); });
    }
    return action;
}

void TForm1::BuildActions() {
    MainMenu1.setObjectName("MainMenu1");
    QMenu& file = *MainMenu1.addMenu(QStringLiteral("文件"));
    QMenu& edit = *MainMenu1.addMenu(QStringLiteral("编辑"));
    QMenu& view = *MainMenu1.addMenu(QStringLiteral("视图"));
    QMenu& pages = *MainMenu1.addMenu(QStringLiteral("页面"));
    QMenu& help = *MainMenu1.addMenu(QStringLiteral("帮助"));

    AddCommand(file, "载入图像", nullptr, {"Ctrl+O"}, &Button2, [this] { Button2Click(); });
    AddCommand(file, "保存文件", nullptr, {"Ctrl+S"}, &Button3, [this] { Button3Click(); });
    file.addSeparator();
    AddCommand(file, "添加页面", "把照片添加为文档的页面", {"Ctrl+Shift+O"}, &Button15,
               [this] { Button15Click(); });
    AddCommand(file, "导出PDF", "把所有页面校正后导出为一个 PDF", {"Ctrl+E"}, &Button16,
               [this] { Button16Click(); });
    AddCommand(file, "新建文档", "关闭所有页面，开始新的文档", {"Ctrl+N"}, nullptr,
               [this] { NewDocument(); });
    file.addSeparator();
    // Asks first, as closing the window does.
    QAction& quit = AddCommand(file, "退出", nullptr, {"Ctrl+Q"}, nullptr, {});
    connect(&quit, &QAction::triggered, this, [this] {
        if (!Busy())
            close();
    });

    AddCommand(edit, "撤销", nullptr, {"Ctrl+Z"}, &Button9, [this] { Button9Click(); });
    AddCommand(edit, "重做", nullptr, {"Ctrl+Shift+Z", "Ctrl+Y"}, &Button10,
               [this] { Button10Click(); });
    edit.addSeparator();
    AddCommand(edit, "智能检测", "智能检测纸张的四个角", {"Ctrl+D"}, &Button7,
               [this] { Button7Click(); });
    AddCommand(edit, "清除角点", "清除所有角点，重新点选", {"Esc"}, &Button8,
               [this] { Button8Click(); });
    AddCommand(edit, "手动校正", nullptr, {"Ctrl+M"}, &Button1, [this] { Button1Click(); });
    AddCommand(edit, "自动校正", nullptr, {"Ctrl+B"}, &Button5, [this] { Button5Click(); });

    // No key is registered, so Tip yields the bare caption. The tip is written by hand to mention
    // Enter and copied to Button4 again, replacing the one AddCommand set.
    AddCommand(view, "缩放", "缩放", {}, &Button4, [this] { Button4Click(); });
    m_actionOf[&Button4]->setToolTip(QStringLiteral("缩放（Enter）"));
    Button4.setToolTip(m_actionOf[&Button4]->toolTip());
    AddCommand(view, "适合窗口", nullptr, {"F"}, &Button6, [this] { Button6Click(); });
    AddCommand(view, "原图/结果", "在原图（带角点）和校正结果之间切换", {"T"}, &Button11,
               [this] { Button11Click(); });
    AddCommand(view, "向左旋转", "向左旋转 90°", {"Ctrl+["}, &Button12,
               [this] { Button12Click(); });
    AddCommand(view, "向右旋转", "向右旋转 90°", {"Ctrl+]"}, &Button13,
               [this] { Button13Click(); });
    view.addSeparator();
    // With no handler, L toggles the checkable action, and its toggled signal sets CheckBox2.
    AddCommand(view, "放大镜", nullptr, {"L"}, &CheckBox2, {});

    // The choices of the toolbar as menus of their items, the chosen one checked.
    for (const auto& [caption, box] :
         {std::pair{&Label6, &ComboBox1}, std::pair{&Label7, &ComboBox2}}) {
        // Each toolbar label and combo box pair becomes a submenu titled with the label's text,
        // with one checkable item per combo entry.
        QMenu* choice = pages.addMenu(caption->text()); // owned by the menu
        // An action group is exclusive by default, so checking one item unchecks the rest.
        auto* group = new QActionGroup(choice);         // owned by the menu
        for (int k = 0; k < box->count(); ++k) {
            QAction* item = choice->addAction(box->itemText(k));
            item->setCheckable(true);
            item->setChecked(k == box->currentIndex());
            group->addAction(item);
            // k is captured by value, so each item selects its own entry.
            connect(item, &QAction::triggered, box, [box = box, k] { box->setCurrentIndex(k); });
        }
        // Guards against index -1, which means the combo has no current item, and against entries
        // that have no menu item.
        const auto checkChosen = [box = box, choice] {
            const int index = box->currentIndex();
            if (index >= 0 && index < choice->actions().size())
                choice->actions()[index]->setChecked(true);
        };
        connect(box, &QComboBox::currentIndexChanged, choice, checkChosen);
        // A page shown for work sets its filter without a signal.
        connect(choice, &QMenu::aboutToShow, choice, checkChosen);
        // Kept so that FillOverflowMenu can show the whole submenu when its combo box is hidden.
        m_choiceMenus[box] = choice;
    }
    AddCommand(pages, "真实比例", "校正结果取矩形的真实比例，而不是从原点到右下角的矩形", {},
               &CheckBox1, {});
    AddCommand(pages, "识别文字", "保存的 PDF 带文字层，可搜索、可复制（中文和英文）", {},
               &CheckBox3, {});
    AddCommand(pages, "展平", "弯曲、折叠的纸张校正后展平；平整的纸张不变", {}, &CheckBox4, {});
    AddCommand(pages, "自动转正", "保存和导出的 PDF 按文字方向把横放、倒放的页面转正", {},
               &CheckBox5, {});
    pages.addSeparator();
    // These act on the pages selected in the strip, when it has the keys.
    const struct {
        const char* caption;
        const char* key;
        std::function<void()> handler;
    } pageCommands[] = {
        {"上移", "Ctrl+Up", [this] { m_pages.MoveSelected(-1); }},
        {"下移", "Ctrl+Down", [this] { m_pages.MoveSelected(1); }},
        {"向左旋转页面", nullptr, [this] { TurnSelectedPages(-1); }},
        {"向右旋转页面", nullptr, [this] { TurnSelectedPages(1); }},
        {"删除页面", "Del", [this] { RemoveSelectedPages(); }},
        {"应用到全部页面", nullptr, [this] { ApplyToAllPages(); }},
    };
    for (const auto& command : pageCommands) {
        // A command without a key gets an empty key list, so it has no shortcut, and its tip is
        // the caption alone.
        QAction& action =
            command.key ? AddCommand(pages, command.caption, nullptr, {command.key}, nullptr,
                                     command.handler)
                        : AddCommand(pages, command.caption, nullptr, {}, nullptr, command.handler);
        if (command.key) {
            // Delete and the arrows belong to the zoom box and the picture
            // elsewhere.
            removeAction(&action);
            ListBox1.addAction(&action);
            action.setShortcutContext(Qt::WidgetShortcut);
        }
        m_pageActions.push_back(&action);
    }

    AddCommand(help, "下载更多免费软件", nullptr, {}, &Label3, [this] { Label3Click(); });
    AddCommand(help, "联系作者定做软件", nullptr, {}, &Label4, [this] { Label4Click(); });

    // Esc stops an export that runs; the other commands are disabled then.
    QAction& stop = AddCommand(file, "取消导出", "停止导出，不写入文件", {"Esc"}, nullptr, {});
    file.removeAction(&stop);
    connect(&stop, &QAction::triggered, this, [this] { m_work.Cancel(); });
    // Button17 runs the same path as Esc, and that path calls m_work.Cancel().
    connect(&Button17, &QPushButton::clicked, &stop, &QAction::trigger);
    Button17.setToolTip(stop.toolTip());
    stop.setEnabled(false);
    m_stopAction = &stop;
}

// Returns null for a control that was never passed to AddCommand, such as the combo boxes.
QAction* TForm1::ActionOf(const QWidget& control) const {
    const auto it = m_actionOf.find(&control);
    return it == m_actionOf.end() ? nullptr : it->second;
}

// Rebuilds PopupMenu1 on each call. It lists the actions and choice submenus of Panel1's direct
// children that are hidden within the panel.
void TForm1::FillOverflowMenu() {
    PopupMenu1.clear();
    // The commands whose controls the window has no room for, in the
    // toolbar's order.
    QList<QWidget*> controls = Panel1.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Sorting by x, then by y, puts a control at x=10 before one at x=40 whatever their heights.
    // stable_sort keeps the findChildren order for equal positions.
    std::stable_sort(controls.begin(), controls.end(), [](const QWidget* a, const QWidget* b) {
        return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    for (QWidget* control : controls) {
        // isVisibleTo(&Panel1) tests visibility relative to the panel only. Button14 and Button17
        // are never listed.
        if (control->isVisibleTo(&Panel1) || control == &Button14 || control == &Button17)
            continue;
        if (QAction* action = ActionOf(*control))
            PopupMenu1.addAction(action);
        if (const auto it = m_choiceMenus.find(control); it != m_choiceMenus.end())
            PopupMenu1.addMenu(it->second);
    }
}
