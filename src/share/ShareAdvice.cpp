#include "share/ShareAdvice.h"

#include "core/Translation.h"

namespace kyo::share {

namespace {

enum class Family { Nfs, Smb, Fuse, Local };

Family familyOf(const QString& type)
{
    if (type.startsWith(QLatin1String("nfs")))
        return Family::Nfs;
    if (type == QLatin1String("cifs") || type.startsWith(QLatin1String("smb")))
        return Family::Smb;
    if (type.startsWith(QLatin1String("fuse")))
        return Family::Fuse;
    return Family::Local;
}

bool hasOption(const files::MountInfo& mount, const QString& option)
{
    const QStringList options = mount.options.split(QLatin1Char(','));
    for (const QString& o : options)
        if (o == option || o.startsWith(option + QLatin1Char('=')))
            return true;
    return false;
}

QString optionValue(const files::MountInfo& mount, const QString& option)
{
    const QStringList options = mount.options.split(QLatin1Char(','));
    for (const QString& o : options)
        if (o.startsWith(option + QLatin1Char('=')))
            return o.mid(option.size() + 1);
    return {};
}

QString lockAdvice(const files::MountInfo& mount)
{
    switch (familyOf(mount.type)) {
    case Family::Nfs: {
        QString advice;
        if (hasOption(mount, QStringLiteral("nolock")))
            advice += kyo::tr("The share is mounted with nolock, which keeps every lock on this machine. ");
        const QString local = optionValue(mount, QStringLiteral("local_lock"));
        if (!local.isEmpty() && local != QLatin1String("none"))
            advice += kyo::tr("The share is mounted with local_lock=%1, which keeps locks on this machine. ").arg(local);
        return advice
            + kyo::tr("Mount it without nolock and with local_lock=none; with NFS v3 run rpc.statd and the lock "
                      "manager on the server and on every client, or use NFS v4.");
    }
    case Family::Smb: {
        QString advice;
        if (hasOption(mount, QStringLiteral("nobrl")))
            advice += kyo::tr("The share is mounted with nobrl, which keeps byte-range locks on this machine. ");
        return advice
            + kyo::tr("Mount it without nobrl; on a Samba server keep locking = yes, strict locking = yes and "
                      "posix locking = yes for the share.");
    }
    case Family::Fuse:
        return kyo::tr("This file system (sshfs, a cloud drive) does not pass byte-range locks on to other machines: "
                       "keep the project on a Samba, Windows or NFS server.");
    case Family::Local:
        break;
    }
    return kyo::tr("The locks are not seen by the other side: keep the project on a server that passes byte-range "
                   "locks on to every client (Samba, Windows, NFS v4).");
}

} // namespace

QString guaranteeTitle(const QString& id)
{
    if (id == QLatin1String("shared-open"))
        return kyo::tr("A table opened shared keeps out an exclusive open, and lets shared opens in");
    if (id == QLatin1String("exclusive-open"))
        return kyo::tr("A table opened exclusively keeps out every other open");
    if (id == QLatin1String("append-lock"))
        return kyo::tr("The header lock of an append keeps out other writers and readers");
    if (id == QLatin1String("read-lock"))
        return kyo::tr("The read lock of a backup keeps out appends and lets other readers in");
    if (id == QLatin1String("record-lock"))
        return kyo::tr("The edit lock of a record keeps out another edit of it, and of it only");
    if (id == QLatin1String("writes"))
        return kyo::tr("An edit and an append written and flushed on one side are read whole on the other");
    if (id == QLatin1String("rename"))
        return kyo::tr("A file replaced by rename is read whole, the old one or the new one");
    if (id == QLatin1String("names"))
        return kyo::tr("The file system keeps letter case as written and accepts KYO's names");
    if (id == QLatin1String("clock"))
        return kyo::tr("The share's clock agrees with the clocks of both machines");
    if (id == QLatin1String("dead-copy"))
        return kyo::tr("The lock of a copy that died is released");
    return id;
}

QString adviceFor(const QString& id, const files::MountInfo& mount)
{
    const Family family = familyOf(mount.type);
    if (id.endsWith(QLatin1String("-open")) || id.endsWith(QLatin1String("-lock")))
        return lockAdvice(mount);
    if (id == QLatin1String("writes")) {
        if (family == Family::Nfs)
            return kyo::tr("Shorten the client's caches: mount with actimeo=1 (or noac) and lookupcache=positive, "
                           "and keep the default close-to-open consistency (no nocto).");
        if (family == Family::Smb)
            return kyo::tr("Turn off the caching of locked ranges: on the Samba server set oplocks = no and "
                           "level2 oplocks = no for the share (or kernel oplocks = yes), on a Windows server turn "
                           "off leasing; mount the client with cache=strict or cache=none, never cache=loose.");
        if (family == Family::Fuse)
            return kyo::tr("This file system copies files on its own time: keep the project on a file server.");
        return kyo::tr("Writes do not reach the other side in time: keep the project on a file server whose "
                       "clients do not cache locked ranges.");
    }
    if (id == QLatin1String("rename")) {
        if (family == Family::Fuse)
            return kyo::tr("This file system does not replace a file in one step: keep the project on a file server.");
        return kyo::tr("A replaced file is seen half written or missing: keep the project on a file server that "
                       "renames in one step (Samba, Windows, NFS).");
    }
    if (id == QLatin1String("names")) {
        if (family == Family::Smb)
            return kyo::tr("On a Samba server set case sensitive = auto, preserve case = yes and short preserve "
                           "case = yes; mount the client with iocharset=utf8.");
        if (family == Family::Nfs)
            return kyo::tr("Serve the share from a file system that keeps letter case and UTF-8 names.");
        return kyo::tr("Use a file system that keeps letter case and accepts long names with spaces, dots and "
                       "non-ASCII letters.");
    }
    if (id == QLatin1String("clock"))
        return kyo::tr("Set the clocks of the server and of every client by NTP (chrony, systemd-timesyncd, the "
                       "Windows time service); KYO dates backups, intent files and table headers by them.");
    if (id == QLatin1String("dead-copy")) {
        if (family == Family::Nfs)
            return kyo::tr("The server keeps the locks of a dead client: with NFS v3 run rpc.statd on the server and "
                           "every client; with NFS v4 the locks go when the client's lease ends.");
        if (family == Family::Smb)
            return kyo::tr("The server keeps the locks of a dead client until its connection ends; on a Samba server "
                           "set deadtime and keepalive so that lost clients are dropped soon.");
        return kyo::tr("A dead copy's locks stay: restart the machine that holds the share and check again.");
    }
    return {};
}

} // namespace kyo::share
