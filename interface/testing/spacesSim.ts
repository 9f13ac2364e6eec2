// A sim without demo tasks (so no worker activity interferes), with two user spaces and three devices.
import type { SimOptions } from '../../sim/options'
import { startTestSim, type RunningSim } from './sim'

export const SHOP_A_DEVICE = 'dev_test_a1'
export const SHOP_B_DEVICE = 'dev_test_b1'
/** A device of the operator's own space: a device session with the admin role. */
export const OPERATOR_DEVICE = 'dev_test_ops'

export async function startSpacesSim(options: SimOptions = {}): Promise<RunningSim> {
  const sim = await startTestSim({ seed: 'empty', ...options })
  sim.state.addUser({ id: 'u-shop-a', name: '华东店铺组', role: 'user' })
  sim.state.addUser({ id: 'u-shop-b', name: '华南店铺组', role: 'user' })
  sim.state.addDevice({ id: 'dev-a1', name: '运营电脑 A1', user_id: 'u-shop-a', token: SHOP_A_DEVICE })
  sim.state.addDevice({ id: 'dev-b1', name: '运营电脑 B1', user_id: 'u-shop-b', token: SHOP_B_DEVICE })
  sim.state.addDevice({ id: 'dev-ops', name: '运营主管电脑', user_id: 'admin', token: OPERATOR_DEVICE })
  return sim
}
