#pragma once

#include "ui/Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QUrl>

class QFileDialog;
class QWidget;

// Answers the window's questions from a script and writes down what it was
// asked. File dialogs take the next scripted answer (nothing: cancelled);
// links always fail to open, as on a machine without a browser.
class ScriptedDialogs : public Dialogs {
  public:
    struct Box {
        bool critical;
        QWidget* owner;
        QString caption;
        QString text;
    };

    std::optional<std::string> RunFileDialog(QFileDialog& dialog) override {
        asked.push_back(&dialog);
        if (answers.empty())
            return std::nullopt;
        std::optional<std::string> answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void ShowCritical(QWidget* owner, const QString& caption, const QString& text) override {
        boxes.push_back({true, owner, caption, text});
    }
    void ShowInformation(QWidget* owner, const QString& caption, const QString& text) override {
        boxes.push_back({false, owner, caption, text});
    }
    bool OpenUrl(const QUrl& url) override {
        opened.push_back(url);
        return false;
    }
    // Takes the next scripted reply; none left: does not go on.
    bool AskToGoOn(QWidget*, const QString&, const QString& text) override {
        questions.push_back(text);
        if (replies.empty())
            return false;
        const bool reply = replies.front();
        replies.pop_front();
        return reply;
    }

    // The next scripted choice; none left: the next reply, true closing.
    CloseChoice AskToClose(QWidget*, const QString&, const QString& text, bool canExport) override {
        questions.push_back(text);
        exportOffered.push_back(canExport);
        if (!closeChoices.empty()) {
            const CloseChoice choice = closeChoices.front();
            closeChoices.pop_front();
            return choice;
        }
        if (replies.empty())
            return CloseChoice::Cancel;
        const bool reply = replies.front();
        replies.pop_front();
        return reply ? CloseChoice::Close : CloseChoice::Cancel;
    }

    std::deque<std::optional<std::string>> answers;
    std::deque<CloseChoice> closeChoices;
    std::vector<bool> exportOffered;
    std::vector<const QFileDialog*> asked;
    std::vector<Box> boxes;
    std::vector<QUrl> opened;
    std::deque<bool> replies;
    std::vector<QString> questions;
};
