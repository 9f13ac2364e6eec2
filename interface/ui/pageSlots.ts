/** The five places of the main layout into which a shown page moves its own controls. */
export const PAGE_SLOT_IDS = {
  'page-top': 'app-page-top',
  'footer-start': 'app-footer-start',
  'footer-leading': 'app-footer-leading',
  'footer-actions': 'app-footer-actions',
  'footer-end': 'app-footer-end',
} as const

export type PageSlotName = keyof typeof PAGE_SLOT_IDS
