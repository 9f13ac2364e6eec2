// The settings tabs, which of them a user sees, and which one is selected.
import type { Component } from 'vue'
import { Bot, Code, FileImage, Images, MessageSquareText, Send, Server } from 'lucide-vue-next'

export type SettingsTab = 'publish' | 'models' | 'ai-image-prompt' | 'ai-image-templates' | 'processing' | 'developer' | 'server'

/** What a non-operator needs for a tab; operators see every tab. */
type TabNeed = 'platform' | 'ai-generation' | 'material-processing' | 'operator' | 'nothing'

export interface SettingsTabEntry {
  value: SettingsTab
  label: string
  shortLabel: string
  icon: Component
  needs: TabNeed
}

export const SETTINGS_TABS: readonly SettingsTabEntry[] = [
  { value: 'publish', label: '发布设置', shortLabel: '发布', icon: Send, needs: 'platform' },
  { value: 'models', label: '模型设置', shortLabel: '模型', icon: Bot, needs: 'operator' },
  { value: 'ai-image-prompt', label: '提示词设置', shortLabel: '提示', icon: MessageSquareText, needs: 'operator' },
  { value: 'ai-image-templates', label: '模板管理', shortLabel: '模板', icon: FileImage, needs: 'ai-generation' },
  { value: 'processing', label: '素材处理设置', shortLabel: '素材', icon: Images, needs: 'material-processing' },
  { value: 'developer', label: '开发设置', shortLabel: '开发', icon: Code, needs: 'operator' },
  { value: 'server', label: '系统设置', shortLabel: '系统', icon: Server, needs: 'nothing' },
]

export interface TabAccess {
  isAdmin: boolean
  platformEnabled: boolean
  aiGenerationEnabled: boolean
  materialProcessingEnabled: boolean
}

function allows(need: TabNeed, access: TabAccess): boolean {
  if (access.isAdmin || need === 'nothing') return true
  if (need === 'platform') return access.platformEnabled
  if (need === 'ai-generation') return access.aiGenerationEnabled
  if (need === 'material-processing') return access.materialProcessingEnabled
  return false
}

export function visibleSettingsTabs(access: TabAccess): SettingsTabEntry[] {
  return SETTINGS_TABS.filter((tab) => allows(tab.needs, access))
}

/** The tab the query `tab` names (its first value when repeated), visible or not; null for none. */
export function tabNamedByQuery(value: unknown): SettingsTab | null {
  const first = Array.isArray(value) ? value[0] : value
  return SETTINGS_TABS.find((tab) => tab.value === first)?.value ?? null
}

/** A named visible tab wins; a hidden selection falls back to the first visible tab. */
export function chooseSettingsTab(current: SettingsTab, visible: readonly SettingsTab[], named: SettingsTab | null): SettingsTab {
  if (named !== null && visible.includes(named)) return named
  if (!visible.includes(current)) return visible[0] ?? 'publish'
  return current
}
