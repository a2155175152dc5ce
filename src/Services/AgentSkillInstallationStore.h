#pragma once

#include "Services/AgentSkillInstallationStoring.h"

#include <QUrl>

#include <optional>

// "agent-skill-installations.json" in the application folder: {"installations": [...],
// "version": 1}. Only version 1 is read; a list with an invalid or repeated destination, or a
// repeated id, is refused both ways.
class AgentSkillInstallationStore final : public AgentSkillInstallationStoring
{
public:
    // Without a file URL the list lives in the application folder.
    explicit AgentSkillInstallationStore(std::optional<QUrl> fileURL = std::nullopt);

    static QUrl defaultFileURL();
    QUrl fileURL() const { return m_fileURL; }

    [[nodiscard]] std::expected<QList<AgentSkillInstallation>, AgentSkillInstallationStoreError>
    loadInstallations() const override;
    [[nodiscard]] std::expected<void, AgentSkillInstallationStoreError> saveInstallations(
            const QList<AgentSkillInstallation> &installations) override;

    static bool validate(const QList<AgentSkillInstallation> &installations);

private:
    QUrl m_fileURL;
};
