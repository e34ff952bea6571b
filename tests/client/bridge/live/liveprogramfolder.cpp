#include "tests/client/bridge/live/liveprogramfolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <unistd.h>

QString LiveProgramFolder::BuiltProgramFolder()
{
    const char* dir = std::getenv("OXU_TEST_PROGRAM_DIR");
    return dir ? QString::fromLocal8Bit(dir) : QString();
}

LiveProgramFolder::LiveProgramFolder()
{
    const QString built = BuiltProgramFolder();
    if (!m_dir.isValid() || built.isEmpty())
        return;
    bool ok = QDir(m_dir.path()).mkdir(QStringLiteral("debuginfo"));
    // The three libraries a sign-in loads, and the kernel's other name.
    const QStringList libraries = QDir(built).entryList({QStringLiteral("lib*.so")}, QDir::Files);
    for (const char* needed : {"libSendalLogicDll.so", "libCorvelCoreLogicLayer.so", "libCorvelCommNut.so"})
        ok = ok && libraries.contains(QLatin1String(needed));
    for (const QString& name : libraries)
        ok = ok && QFile::link(built + QLatin1Char('/') + name, m_dir.filePath(name));
    m_valid = ok;
}

QString LiveProgramFolder::AddProgram(const QString& source)
{
    const QString target = m_dir.filePath(QFileInfo(source).fileName());
    // Added before: the same program starts again from the same folder.
    if (QFileInfo::exists(target))
        return target;
    // A hard link where the file system allows it: the program is large.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return target;
    if (!QFile::copy(source, target))
        return {};
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return target;
}

QByteArray LiveProgramFolder::AllFileBytes() const
{
    QByteArray all;
    // Symbolic links lead to the built libraries and programs: not ours.
    QDirIterator it(m_dir.path(), QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (QFileInfo(file).isExecutable() || !file.open(QIODevice::ReadOnly))
            continue;
        all += file.readAll();
    }
    return all;
}
