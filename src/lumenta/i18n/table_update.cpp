// Texts of the update service and of the window's update row.

#include <array>

#include "lumenta/i18n/table.h"

namespace lumenta::i18n::detail {

namespace {

// clang-format off
constexpr std::array ENTRIES = {
    Entry{"upd_mode_label", {
        .de = "Aktualisierungen:",
        .en = "Updates:",
        .fr = "Mises à jour\u00A0:",
        .it = "Aggiornamenti:",
        .es = "Actualizaciones:",
        .pt = "Atualizações:",
        .nl = "Updates:",
        .pl = "Aktualizacje:",
        .tr = "Güncellemeler:",
    }},
    Entry{"upd_mode_auto", {
        .de = "Automatisch installieren",
        .en = "Install automatically",
        .fr = "Installer automatiquement",
        .it = "Installa automaticamente",
        .es = "Instalar automáticamente",
        .pt = "Instalar automaticamente",
        .nl = "Automatisch installeren",
        .pl = "Instaluj automatycznie",
        .tr = "Otomatik olarak yükle",
    }},
    Entry{"upd_mode_manual", {
        .de = "Nur benachrichtigen",
        .en = "Notify only",
        .fr = "Notifier uniquement",
        .it = "Solo notifica",
        .es = "Solo notificar",
        .pt = "Apenas notificar",
        .nl = "Alleen melden",
        .pl = "Tylko powiadamiaj",
        .tr = "Yalnızca bildir",
    }},
    Entry{"upd_check_now", {
        .de = "Jetzt nach Aktualisierungen suchen",
        .en = "Check for updates now",
        .fr = "Rechercher des mises à jour maintenant",
        .it = "Cerca aggiornamenti ora",
        .es = "Buscar actualizaciones ahora",
        .pt = "Procurar atualizações agora",
        .nl = "Nu naar updates zoeken",
        .pl = "Sprawdź aktualizacje teraz",
        .tr = "Güncellemeleri şimdi denetle",
    }},
    Entry{"upd_title", {
        .de = "Aktualisierung",
        .en = "Update",
        .fr = "Mise à jour",
        .it = "Aggiornamento",
        .es = "Actualización",
        .pt = "Atualização",
        .nl = "Update",
        .pl = "Aktualizacja",
        .tr = "Güncelleme",
    }},
    Entry{"upd_available_auto", {
        .de = "Eine neue Version ({v}) steht bereit und wird nun heruntergeladen und installiert. Die Anwendung wird dazu kurz beendet.",
        .en = "A new version ({v}) is available and will now be downloaded and installed. The application will close briefly for this.",
        .fr = "Une nouvelle version ({v}) est disponible et va maintenant être téléchargée et installée. L’application sera brièvement fermée à cet effet.",
        .it = "È disponibile una nuova versione ({v}), che verrà ora scaricata e installata. A tal fine l’applicazione verrà chiusa brevemente.",
        .es = "Hay disponible una nueva versión ({v}), que se descargará e instalará ahora. Para ello, la aplicación se cerrará brevemente.",
        .pt = "Está disponível uma nova versão ({v}), que será agora transferida e instalada. Para o efeito, a aplicação será encerrada por breves instantes.",
        .nl = "Er is een nieuwe versie ({v}) beschikbaar, die nu wordt gedownload en geïnstalleerd. De toepassing wordt daarvoor kort afgesloten.",
        .pl = "Dostępna jest nowa wersja ({v}), która zostanie teraz pobrana i zainstalowana. W tym celu aplikacja zostanie na chwilę zamknięta.",
        .tr = "Yeni bir sürüm ({v}) hazır; şimdi indirilip yüklenecektir. Bu işlem için uygulama kısa bir süreliğine kapatılacaktır.",
    }},
    Entry{"upd_available_manual", {
        .de = "Eine neue Version ({v}) steht bereit. Möchten Sie sie jetzt herunterladen und installieren?",
        .en = "A new version ({v}) is available. Would you like to download and install it now?",
        .fr = "Une nouvelle version ({v}) est disponible. Souhaitez-vous la télécharger et l’installer maintenant\u00A0?",
        .it = "È disponibile una nuova versione ({v}). Desidera scaricarla e installarla ora?",
        .es = "Hay disponible una nueva versión ({v}). ¿Desea descargarla e instalarla ahora?",
        .pt = "Está disponível uma nova versão ({v}). Pretende transferi-la e instalá-la agora?",
        .nl = "Er is een nieuwe versie ({v}) beschikbaar. Wilt u deze nu downloaden en installeren?",
        .pl = "Dostępna jest nowa wersja ({v}). Czy pobrać ją i zainstalować teraz?",
        .tr = "Yeni bir sürüm ({v}) hazır. Şimdi indirip yüklemek ister misiniz?",
    }},
    Entry{"upd_none", {
        .de = "Sie verwenden bereits die neueste Version.",
        .en = "You are already using the latest version.",
        .fr = "Vous utilisez déjà la version la plus récente.",
        .it = "Sta già utilizzando la versione più recente.",
        .es = "Ya está utilizando la versión más reciente.",
        .pt = "Já está a utilizar a versão mais recente.",
        .nl = "U gebruikt al de nieuwste versie.",
        .pl = "Używana jest już najnowsza wersja.",
        .tr = "Zaten en güncel sürümü kullanıyorsunuz.",
    }},
    Entry{"upd_failed", {
        .de = "Die Aktualisierung konnte nicht abgeschlossen werden. Bitte versuchen Sie es später erneut oder laden Sie die neue Version von der Webseite.",
        .en = "The update could not be completed. Please try again later or download the new version from the website.",
        .fr = "La mise à jour n’a pas pu être menée à terme. Veuillez réessayer ultérieurement ou télécharger la nouvelle version depuis le site web.",
        .it = "Non è stato possibile completare l’aggiornamento. Si prega di riprovare più tardi o di scaricare la nuova versione dal sito web.",
        .es = "No se ha podido completar la actualización. Vuelva a intentarlo más tarde o descargue la nueva versión desde el sitio web.",
        .pt = "Não foi possível concluir a atualização. Tente novamente mais tarde ou transfira a nova versão a partir do sítio Web.",
        .nl = "De update kon niet worden voltooid. Probeer het later opnieuw of download de nieuwe versie van de website.",
        .pl = "Nie udało się ukończyć aktualizacji. Prosimy spróbować ponownie później lub pobrać nową wersję ze strony internetowej.",
        .tr = "Güncelleme tamamlanamadı. Lütfen daha sonra tekrar deneyin veya yeni sürümü web sitesinden indirin.",
    }},
};
// clang-format on

}  // namespace

// Hands out this group's texts as a view of the file-local ENTRIES, which has internal linkage, so
// other files reach it through this function. A new text needs only a new Entry there, with its
// fields in the order in which Texts declares them, since designated initializers must follow it.
// A language left out still compiles and leaves an empty view for that language. Both
// upd_available_ texts carry the placeholder {v} in all nine languages; a translation that drops
// or renames it would no longer match the others.
std::span<const Entry> update_entries() {
    // The array converts implicitly to a span of its first element and its length; no Entry is
    // copied. The length comes from the array's deduced type, so the nine entries give a span of
    // size 9, and a tenth would make it 10 without a change here. The span stays valid after the
    // return because ENTRIES is a namespace-scope constant and its string views point to literals,
    // which also last for the whole run. A local array in its place would leave the caller with a
    // dangling span.
    return ENTRIES;
}

}  // namespace lumenta::i18n::detail
