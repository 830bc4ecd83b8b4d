#include "channel_questions.h"

#include <chrono>
#include <vector>

#include "channel_state.h"
#include "player.h"

namespace fake_daemon {
namespace {

struct Question {
  std::string line;       // what the daemon sends
  std::string answerKey;  // which answer the prompt takes
  std::string alsoKey;    // an answer that must come with it (the password of a user name)
};

std::optional<Question> QuestionFor(const std::string& prompt) {
  const auto has = [&](const char* text) { return prompt.find(text) != std::string::npos; };
  if (has("pass phrase") || has("Private Key Password")) {
    return Question{">PASSWORD:Need 'Private Key' password", "password Private Key", ""};
  }
  if (has("Auth Username")) {
    return Question{">PASSWORD:Need 'Auth' username/password", "username Auth", "password Auth"};
  }
  if (has("Auth Password")) {
    return Question{">PASSWORD:Need 'Auth' username/password", "password Auth", ""};
  }
  return std::nullopt;
}

// The command's words as the daemon's parser splits them: blanks separate, double quotes group, and inside
// quotes a backslash takes the next character as it is.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\' && i + 1 < line.size()) {
      word += line[++i];
    } else if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

bool Answered(const Question& question) {
  return g_channel.answers.count(question.answerKey) &&
         (question.alsoKey.empty() || g_channel.answers.count(question.alsoKey));
}

}  // namespace

std::optional<std::string> AskOverChannel(const std::string& prompt, unsigned long ms, Run& run) {
  const std::optional<Question> question = QuestionFor(prompt);
  if (!question) {
    run.record.Line("error", "no channel question for: " + prompt);
    return std::nullopt;
  }
  const ULONGLONG deadline = GetTickCount64() + ms;
  bool asked = false;
  std::unique_lock lock(g_channel.mutex);
  // The password of a user name that came before answers its prompt without a question.
  while (!Answered(*question)) {
    if (!asked && g_channel.accepted && g_channel.client != INVALID_SOCKET) {
      Send(g_channel.client, question->line + "\r\n");
      asked = true;
    }
    if (GetTickCount64() >= deadline || ToldToExit(run)) return std::nullopt;
    g_channel.changed.wait_for(lock, std::chrono::milliseconds(100));
  }
  const std::string answer = g_channel.answers[question->answerKey];
  g_channel.answers.erase(question->answerKey);
  return answer;
}

bool TakeChannelAnswer(const std::string& line) {
  const std::vector<std::string> words = Words(line);
  if (words.size() != 3 || (words[0] != "username" && words[0] != "password")) return false;
  g_channel.answers[words[0] + " " + words[1]] = words[2];
  Send(g_channel.client, "SUCCESS: '" + words[1] + "' " + words[0] + " entered, but not yet verified\r\n");
  g_channel.changed.notify_all();
  return true;
}

}  // namespace fake_daemon
