import { describe, expect, it } from 'vitest'
import { chooseSettingsTab, tabNamedByQuery, visibleSettingsTabs, type SettingsTab, type TabAccess } from './settingsTabs'

const user = (platform: boolean, ai: boolean, processing: boolean): TabAccess => ({
  isAdmin: false,
  platformEnabled: platform,
  aiGenerationEnabled: ai,
  materialProcessingEnabled: processing,
})

describe('visible tabs', () => {
  it.each<[string, TabAccess, SettingsTab[]]>([
    [
      'an operator',
      { ...user(false, false, false), isAdmin: true },
      ['publish', 'models', 'ai-image-prompt', 'ai-image-templates', 'processing', 'developer', 'server'],
    ],
    ['a user with everything on', user(true, true, true), ['publish', 'ai-image-templates', 'processing', 'server']],
    ['a user without platforms', user(false, true, true), ['ai-image-templates', 'processing', 'server']],
    ['a user without AI', user(true, false, true), ['publish', 'processing', 'server']],
    ['a user with nothing', user(false, false, false), ['server']],
  ])('%s', (_, access, expected) => {
    expect(visibleSettingsTabs(access).map((tab) => tab.value)).toEqual(expected)
  })
})

describe('tab named by the query', () => {
  it.each<[unknown, SettingsTab | null]>([
    ['server', 'server'],
    [['server', 'models'], 'server'],
    ['nothing', null],
    [undefined, null],
    [[], null],
    ['developer', 'developer'],
  ])('%j names %s', (query, named) => {
    expect(tabNamedByQuery(query)).toBe(named)
  })
})

describe('selection', () => {
  const userTabs = (access: TabAccess) => visibleSettingsTabs(access).map((tab) => tab.value)
  it.each<[string, SettingsTab, SettingsTab[], SettingsTab | null, SettingsTab]>([
    ['a named visible tab wins', 'publish', userTabs(user(true, true, true)), 'processing', 'processing'],
    [
      'a hidden named tab falls back to the first visible one',
      'publish',
      userTabs(user(false, true, true)),
      'developer',
      'ai-image-templates',
    ],
    ['developer for a user with only processing', 'publish', userTabs(user(false, false, true)), 'developer', 'processing'],
    ['developer for a user with nothing', 'publish', userTabs(user(false, false, false)), 'developer', 'server'],
    ['an unknown name keeps the selection', 'processing', userTabs(user(true, true, true)), null, 'processing'],
    ['a selection that became hidden moves to the first visible tab', 'processing', userTabs(user(true, true, false)), null, 'publish'],
    ['no visible tab at all selects publish', 'server', [], null, 'publish'],
  ])('%s', (_, current, visible, named, expected) => {
    expect(chooseSettingsTab(current, visible, named)).toBe(expected)
  })
})
