// A stand-in for an external calculation tool: writes the folder it was started in and the
// arguments it received to tool-call.json in that folder, so a test can see what a tool gets.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QJsonObject call;
    call["workingFolder"] = QDir::currentPath();
    call["arguments"] = QJsonArray::fromStringList(QCoreApplication::arguments().mid(1));
    QFile out(QDir::current().filePath("tool-call.json.part"));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QJsonDocument(call).toJson());
    out.close();
    QFile::remove(QDir::current().filePath("tool-call.json"));
    return out.rename(QDir::current().filePath("tool-call.json")) ? 0 : 1;
}
